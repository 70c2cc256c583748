#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder it may not use.

Reads every #include "..." line of the program's source folders, finds the
folder that holds the named header and checks the edge against the table
below. Headers that no checked folder holds (Qt, the system, generated
forms) are not edges. Usage: check-layering.py [source root]
"""
import os
import re
import sys

# Each folder and the folders it may include from: lower layers only.
ALLOWED = {
    "common": set(),
    "platform": {"common"},
    "network": {"common"},
    "forum": {"common", "network", "platform"},
    "message": {"common", "network"},
    "trade": {"common", "network", "platform"},
    "marketdata": {"common", "network", "forum"},
    "script": {"common", "platform", "marketdata"},
    "charttools": {"common", "marketdata", "script"},
    "shell": {"common", "platform", "network", "marketdata", "script", "charttools"},
    "mainwindow": {"common", "platform", "network", "forum", "message", "marketdata", "script", "charttools",
                   "shell"},
}

# Edges against the layers that the design needs, each by name.
EXCEPTIONS = {
    ("marketdata", "script"): "the data pool builds its script mirror and its records' handles",
    ("script", "charttools"): "the script host owns the drawing-tool module and the layout and indicator stores",
    ("script", "shell"): "the bindings and pages follow the focused-commodity helper",
    ("shell", "mainwindow"): "the program object builds the main window",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def sources(root, folder):
    for directory, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    # A header name may stand in several folders (the notice both libraries
    # build); an include finds the including folder's own first, as the
    # compiler does.
    owners = {}
    for folder in ALLOWED:
        for path in sources(root, folder):
            if path.endswith(".h"):
                owners.setdefault(os.path.basename(path), []).append(folder)

    faults = []
    for folder, allowed in ALLOWED.items():
        for path in sources(root, folder):
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    found = owners.get(os.path.basename(match.group(1)), [])
                    if not found or folder in found:
                        continue
                    target = found[0]
                    if target in allowed:
                        continue
                    if (folder, target) in EXCEPTIONS:
                        continue
                    faults.append("%s:%d: %s -> %s (%s) is no allowed edge"
                                  % (os.path.relpath(path, root), number, folder, target, match.group(1)))
    for fault in faults:
        print(fault)
    if faults:
        print("layering: %d include(s) against the folder layers" % len(faults))
        return 1
    print("layering: every include follows the folder layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
