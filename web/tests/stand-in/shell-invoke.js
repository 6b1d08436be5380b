// Test stand-in for the window's command library: every call goes to the
// test's scripted shell, which answers { ok: value } or { reject: text }.

export async function call(kind, payload) {
  const answer = (await globalThis.__standIn(kind, payload)) ?? {};
  if ("reject" in answer) throw answer.reject;
  return answer.ok;
}

export function invoke(name, args = {}) {
  return call("invoke", { name: String(name), args });
}
