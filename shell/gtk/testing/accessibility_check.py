#!/usr/bin/python3
"""Starts the program and reads its window through the accessibility bus
(AT-SPI), as a screen reader does: the window, the page's document and the
drop zone must be there with their roles and names.

usage: accessibility_check.py <quillory-gui> <empty data folder>
"""
import os
import subprocess
import sys
import time

import pyatspi

EXPECTED = [
    ("frame", "Quillory"),
    ("document web", "Quillory"),
    ("heading", "Quillory"),
    ("push button",
     "Choose your FileMaker database file \u2014 press Enter to browse, or drag a file here"),
]


def named_nodes(node, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        found.add((node.getRoleName(), node.name or ""))
        for child in node:
            named_nodes(child, found, depth + 1)
    except Exception:  # a node that went away while being read
        pass


def main():
    program, data = sys.argv[1], sys.argv[2]
    window = subprocess.Popen([program], env=dict(os.environ, XDG_DATA_HOME=data))
    try:
        found = set()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            found = set()
            for application in pyatspi.Registry.getDesktop(0):
                named_nodes(application, found)
            if all(item in found for item in EXPECTED):
                return 0
            time.sleep(0.5)
        missing = [item for item in EXPECTED if item not in found]
        print("not in the accessibility tree:", missing, file=sys.stderr)
        return 1
    finally:
        window.terminate()
        window.wait()


if __name__ == "__main__":
    sys.exit(main())
