// File drag-and-drop events of the window, with the local paths of what was
// dragged. The handler receives { type: "enter" | "over" | "drop" | "leave",
// paths: [text] }. Resolves with a function that ends the subscription;
// rejects where the desktop shell is not there to deliver the events.

export const DRAG_DROP_EVENT = "quillory-drag-drop";

export function onDragDropEvent(handler) {
  if (!globalThis.webkit?.messageHandlers?.quillory) {
    return Promise.reject(new Error("file drops are not available outside the desktop window"));
  }
  const listener = (event) => handler(event.detail);
  globalThis.addEventListener(DRAG_DROP_EVENT, listener);
  return Promise.resolve(() => globalThis.removeEventListener(DRAG_DROP_EVENT, listener));
}
