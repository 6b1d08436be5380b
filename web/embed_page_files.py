#!/usr/bin/env python3
"""Writes the C++ source that embeds the served page folder: every file
Brotli-compressed (Debian's brotli tool, best quality), with its path under
the folder and its content type.

usage: embed_page_files.py <brotli tool> <page folder> <out.cpp>
"""
import pathlib
import re
import subprocess
import sys

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".woff2": "font/woff2",
}


def cpp_bytes(data: bytes) -> str:
    lines = []
    for start in range(0, len(data), 16):
        lines.append("".join(f"0x{b:02x}," for b in data[start:start + 16]))
    return "\n".join(lines)


def main() -> None:
    brotli, root, output = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    arrays, entries = [], []
    for number, path in enumerate(sorted(p for p in root.rglob("*") if p.is_file())):
        content_type = CONTENT_TYPES.get(path.suffix)
        if content_type is None:
            sys.exit(f"embed_page_files.py: no content type for {path}")
        packed = subprocess.run([brotli, "--best", "--stdout", str(path)],
                                check=True, capture_output=True).stdout
        served = "/" + path.relative_to(root).as_posix()
        if not re.fullmatch(r"[A-Za-z0-9._/-]+", served):
            sys.exit(f"embed_page_files.py: a served name must be plain: {served}")
        arrays.append(f"const unsigned char kFile{number}[] = {{\n{cpp_bytes(packed)}\n}};")
        entries.append(f'    {{"{served}", "{content_type}",\n'
                       f'     {{reinterpret_cast<const char*>(kFile{number}), {len(packed)}}}}},')
    source = (
        f"// Generated from {root}; do not edit.\n"
        '#include "web/embedded.h"\n\n'
        "namespace quillory::web {\nnamespace {\n\n" + "\n".join(arrays) + "\n\n"
        "const EmbeddedFile kFiles[] = {\n" + "\n".join(entries) + "\n};\n\n"
        "}  // namespace\n\n"
        "std::span<const EmbeddedFile> embedded_page_files() { return kFiles; }\n\n"
        "}  // namespace quillory::web\n")
    if not output.exists() or output.read_text(encoding="utf-8") != source:
        output.write_text(source, encoding="utf-8")


if __name__ == "__main__":
    main()
