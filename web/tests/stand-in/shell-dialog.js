// Test stand-in for the native dialogs: the test answers them.
import { call } from "./shell-invoke.js";

export function open(options = {}) {
  return call("open", options);
}

export function ask(message) {
  return call("ask", { message: String(message) });
}
