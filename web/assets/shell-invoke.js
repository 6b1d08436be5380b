// Calls one of the program's commands through the window's message channel.
// Resolves with the command's result; rejects with its failure text.

export function invoke(name, args = {}) {
  const channel = globalThis.webkit?.messageHandlers?.quillory;
  if (!channel) return Promise.reject("The desktop shell is not available.");
  return channel.postMessage({ cmd: String(name), args }).then(
    (text) => JSON.parse(text),
    (failure) => Promise.reject(typeof failure === "string" ? failure : failure?.message ?? String(failure)),
  );
}
