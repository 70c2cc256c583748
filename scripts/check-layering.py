#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder it may not use.

Reads every #include "..." line of the program's source folders, finds the
folder that holds the named header and checks the edge against the tables
below: between folders by ALLOWED, inside a folder that has sub-folders by
INSIDE. Headers that no checked folder holds (Qt, the system, generated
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

# The sub-folders of a folder, each with the folders of the same folder it
# may include from. A file belongs to the deepest folder named here or in
# ALLOWED; from outside, a folder's sub-folders count as the folder.
INSIDE = {
    "trade": {
        "trade/session": set(),
        "trade/orderentry": {"trade/session"},
        "trade/views": {"trade/session", "trade/orderentry"},
        # The plug-in's root object builds the session and its windows.
        "trade": {"trade/session", "trade/orderentry", "trade/views"},
    },
    # One layer in two folders: the links and the data manager choose the
    # HK-stock path, which builds on the market records.
    "marketdata": {
        "marketdata": {"marketdata/hkstock"},
        "marketdata/hkstock": {"marketdata"},
    },
    "charttools": {
        "charttools": set(),
        "charttools/figures": set(),
        "charttools/indicators": set(),
    },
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

# Deepest first, so a file finds its sub-folder before the folder.
FOLDERS = sorted(set(ALLOWED) | {sub for subs in INSIDE.values() for sub in subs},
                 key=lambda folder: -folder.count("/"))


def top(folder):
    return folder.split("/")[0]


def sources(root):
    """Yields (folder, path) for every source file, folder being the deepest
    checked folder that holds it."""
    for layer in ALLOWED:
        for directory, _, files in os.walk(os.path.join(root, layer)):
            relative = os.path.relpath(directory, root).replace(os.sep, "/")
            folder = next(f for f in FOLDERS if relative == f or relative.startswith(f + "/"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield folder, os.path.join(directory, name)


def allowed(folder, target):
    if top(folder) == top(target):
        return target in INSIDE[top(folder)][folder]
    folder, target = top(folder), top(target)
    return target in ALLOWED[folder] or (folder, target) in EXCEPTIONS


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    files = list(sources(root))
    # A header name may stand in several folders (the notice both libraries
    # build); an include finds the including folder's own first, as the
    # compiler does.
    owners = {}
    for folder, path in files:
        if path.endswith(".h"):
            owners.setdefault(os.path.basename(path), []).append(folder)

    faults = []
    for folder, path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                found = owners.get(os.path.basename(match.group(1)), [])
                if not found or folder in found:
                    continue
                target = found[0]
                if allowed(folder, target):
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
