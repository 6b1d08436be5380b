#!/usr/bin/env python3
"""Builds the folder the window serves: index.html with the policy and the
page's copy of the product manifest (without "dev") filled in, and the
assets beside it.

usage: make_page_root.py <web source folder> <output folder>
"""
import json
import pathlib
import shutil
import sys


def page_manifest_text(source: pathlib.Path) -> str:
    manifest = json.loads((source / "product.json").read_text(encoding="utf-8"))
    manifest.pop("dev", None)
    text = json.dumps(manifest, ensure_ascii=False, indent=2)
    # Inside a script element nothing may close it or open markup.
    return text.replace("&", "\\u0026").replace("<", "\\u003c").replace(">", "\\u003e")


def main() -> None:
    source, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    policy = (source / "content-security-policy.txt").read_text(encoding="utf-8").strip()
    page = (source / "index.html").read_text(encoding="utf-8")
    page = page.replace("@CONTENT_SECURITY_POLICY@", policy.replace('"', "&quot;"))
    page = page.replace("@PRODUCT_MANIFEST@", page_manifest_text(source))
    (output / "assets").mkdir(parents=True, exist_ok=True)
    (output / "index.html").write_text(page, encoding="utf-8")
    for asset in sorted((source / "assets").iterdir()):
        if asset.is_file():
            shutil.copyfile(asset, output / "assets" / asset.name)


if __name__ == "__main__":
    main()
