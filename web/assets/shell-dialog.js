// The native dialogs the page may open.
import { invoke } from "./shell-invoke.js";

// options: { directory: boolean, multiple: false, filters: [{ name, extensions }] }
// Resolves with the chosen path, or null when the dialog was cancelled.
export function open(options = {}) {
  return invoke("plugin:dialog|open", {
    directory: Boolean(options.directory),
    multiple: false,
    filters: Array.isArray(options.filters) ? options.filters : [],
  });
}

// A modal yes/no question; resolves with true for yes.
export function ask(message) {
  return invoke("plugin:dialog|ask", { message: String(message) });
}
