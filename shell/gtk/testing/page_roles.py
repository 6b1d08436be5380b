#!/usr/bin/python3
"""Reads the accessibility tree (AT-SPI) of the window tests' own desktop, as
a screen reader does, until every expected node is there: a role and a name
each, "role=name". Used by a window test while it keeps its window's loop
running. Writes the nodes it saw last to <seen file> (one "role=name" a
line) and exits 0 when every node was found, 1 otherwise.

usage: page_roles.py <seen file> <seconds> <role=name>...
"""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_check import named_nodes  # noqa: E402


def main():
    seen_file, seconds = sys.argv[1], float(sys.argv[2])
    expected = [tuple(item.split("=", 1)) for item in sys.argv[3:]]
    deadline = time.monotonic() + seconds
    while True:
        found = set()
        for application in pyatspi.Registry.getDesktop(0):
            named_nodes(application, found)
        missing = [item for item in expected if item not in found]
        if not missing or time.monotonic() >= deadline:
            break
        time.sleep(0.3)
    with open(seen_file, "w", encoding="utf-8") as out:
        for role, name in sorted(found):
            out.write(f"{role}={name}\n")
    return 0 if not missing else 1


if __name__ == "__main__":
    sys.exit(main())
