#!/usr/bin/python3
"""Reads the page's accessibility tree (AT-SPI) as a screen reader does and
waits until it holds every expected node. A node is described by a JSON
object whose keys must all match:

  role         the role name, e.g. "push button"
  name         the accessible name
  description  the accessible description
  text         what the node's Text interface holds, white space runs
               read as one space and embedded objects left out
  states       state names the node must have, e.g. ["expanded"]
  not_states   state names it must not have

Every node seen last is written to <seen file>, one JSON object a line, so
a failure can be read there. Exits 0 when every expectation was met within
<seconds>, 1 otherwise.

usage: page_tree.py <seen file> <seconds> <expectations as a JSON list>
"""
import json
import re
import sys
import time

import pyatspi

EMBEDDED_OBJECT = "\ufffc"


def node_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    raw = text.getText(0, -1).replace(EMBEDDED_OBJECT, " ")
    return re.sub(r"\s+", " ", raw).strip()


def describe(node):
    states = node.getState()
    return {
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "text": node_text(node),
        "states": sorted(
            pyatspi.stateToString(state) for state in states.getStates()
        ),
    }


def walk(node, found, depth=0):
    if node is None or depth > 60:
        return
    try:
        found.append(describe(node))
        for child in node:
            walk(child, found, depth + 1)
    except Exception:  # a node that went away while being read
        pass


def matches(node, expected):
    for key in ("role", "name", "description", "text"):
        if key in expected and node.get(key) != expected[key]:
            return False
    if not set(expected.get("states", [])) <= set(node["states"]):
        return False
    return not set(expected.get("not_states", [])) & set(node["states"])


def main():
    seen_file, seconds = sys.argv[1], float(sys.argv[2])
    expected = json.loads(sys.argv[3])
    deadline = time.monotonic() + seconds
    while True:
        found = []
        for application in pyatspi.Registry.getDesktop(0):
            walk(application, found)
        missing = [e for e in expected if not any(matches(n, e) for n in found)]
        if not missing or time.monotonic() >= deadline:
            break
        time.sleep(0.3)
    with open(seen_file, "w", encoding="utf-8") as out:
        for node in found:
            out.write(json.dumps(node, ensure_ascii=False) + "\n")
        for item in missing:
            out.write("missing: " + json.dumps(item, ensure_ascii=False) + "\n")
    return 0 if not missing else 1


if __name__ == "__main__":
    sys.exit(main())
