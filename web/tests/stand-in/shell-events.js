// Test stand-in for the window's file drag-and-drop events: the test fires
// them through globalThis.__standInDragDrop(event).
import { call } from "./shell-invoke.js";

export async function onDragDropEvent(handler) {
  await call("subscribe", {});
  globalThis.__standInDragDrop = (event) => handler(event);
  return () => {
    globalThis.__standInDragDrop = undefined;
  };
}
