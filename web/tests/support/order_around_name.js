// A check run in the page by the window tests and the Chromium tests alike;
// each side reads this file and calls the function in the page.
//
// Reads the lines that show `name` inside the element `s` as hit-testing
// does, point by point from left to right, and tells where each point falls
// in the text: before the name, inside it or after it. The text around the
// name must keep its own order and stay on its side of the name. Returns the
// problems found as JSON text, or null when the element does not show the
// name.
async function order_around_name(args) {
  const element = document.querySelector(args.s);
  const full = element?.textContent ?? "";
  const at = full.indexOf(args.name);
  if (at < 0) return JSON.stringify(null);
  element.scrollIntoView({ block: "center" });
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const starts = new Map();
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(), base = 0; node; base += node.length, node = walker.nextNode()) {
    starts.set(node, base);
  }
  // The lines of the name's first and last characters (a long name wraps).
  const line_of = (offset) => {
    const node = [...starts.keys()].findLast((n) => starts.get(n) <= offset);
    const range = document.createRange();
    range.setStart(node, offset - starts.get(node));
    range.setEnd(node, Math.min(node.length, offset - starts.get(node) + 1));
    const box = range.getClientRects()[0];
    return Math.round(box.top + box.height / 2);
  };
  const end = at + args.name.length;
  const box = element.getBoundingClientRect();
  const problems = [];
  for (const y of new Set([line_of(at), line_of(end - 1)])) {
    const seen = [];
    for (let x = box.left + 1; x < box.right - 1; x += 2) {
      const hit = document.caretRangeFromPoint(x, y);
      if (!hit || !starts.has(hit.startContainer)) continue;
      const offset = starts.get(hit.startContainer) + hit.startOffset;
      if (offset === at || offset === end) continue;
      seen.push({ x: Math.round(x), offset, side: offset < at ? 0 : offset < end ? 1 : 2 });
    }
    if (!seen.some((p) => p.side === 1)) problems.push(`the name was never hit at y ${y}`);
    for (let i = 1; i < seen.length; i += 1) {
      const [a, b] = [seen[i - 1], seen[i]];
      if (b.side < a.side) problems.push(`at x ${b.x} text ${b.side === 0 ? "before" : "inside"} the name`);
      else if (b.side === a.side && b.side !== 1 && b.offset < a.offset) {
        problems.push(`at x ${b.x} "${full.slice(b.offset, b.offset + 8)}" after "${full.slice(a.offset, a.offset + 8)}"`);
      }
    }
  }
  return JSON.stringify(problems);
}
