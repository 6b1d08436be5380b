// The page's copy of the product manifest, as the build puts it into the page.
import { readFileSync } from "node:fs";

export function page_manifest() {
  const manifest = JSON.parse(readFileSync(new URL("../../product.json", import.meta.url), "utf8"));
  delete manifest.dev;
  return manifest;
}
