#!/usr/bin/env python3
"""Fails when shipped code reaches a layer above its own, by an include or by a link.

The orders are those of docs/architecture.md:
- the top-level folders: common/, then platform/, then the deliverables (side by side), then
  service/. A deliverable reaches another only through a control's interface header
  ("swarmlet/swarmlet_interface.h"), and links none of another's libraries;
- the client's parts (folders of client/) and the reader's layers (folders of reader/), each
  from the bottom up: a folder reaches its own folder and the folders before it only.
Includes are checked in every form: "client/x/y.h" and <client/x/y.h> from the source root,
and "../x/y.h" or "y.h" beside the including file. The link targets of every library in the
CMakeLists.txt files are checked alike. Tests (the tests/ folders) may reach any layer, and
shipped code never includes them. A client or reader folder missing from its order fails, so
that a new folder takes its place in the order.

Usage: check_client_layers.py [source root]; the default root is this script's tree.
"""
import pathlib
import re
import sys

# Each entry is one layer; the folders of one entry stand side by side.
TOP_ORDER = [
    ["common"],
    ["platform"],
    ["reader", "swarmlet", "listrel", "fetchwell", "client", "clearvane"],
    ["service"],
]
PART_ORDERS = {
    "client": [[part] for part in [
        "base", "requests", "frame", "updates", "notices", "location", "portal", "account",
        "links", "downloads", "library", "watcher", "centre", "settings", "login", "shell",
    ]],
    "reader": [["texts"], ["render"], ["pages"], ["document"], ["spreads"], ["panels", "clip"],
               ["app"]],
}
# Folders of the source tree that shipped code never reaches.
UNSHIPPED = {"tests", "install", "bench", "scripts", "docs", "cmake"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
ADD_LIBRARY = re.compile(r"\badd_library\(\s*([\w.-]+)([^)]*)\)", re.DOTALL)
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE"}
LINK = re.compile(r"\btarget_link_libraries\(\s*([\w.-]+)([^)]*)\)", re.DOTALL)


def ranks(order):
    return {name: i for i, names in enumerate(order) for name in names}


TOP_RANK = ranks(TOP_ORDER)
PART_RANK = {top: ranks(order) for top, order in PART_ORDERS.items()}


def is_test(path):
    return "tests" in path.parts


def is_interface(path):
    """A control's interface header, which every deliverable may include."""
    return len(path.parts) == 2 and path.name == f"{path.parts[0]}_interface.h"


def fault_of(source, target):
    """Why `source` may not reach `target` (paths from the source root), or None."""
    top, other = source.parts[0], target.parts[0]
    if other in UNSHIPPED:
        return f"reaches {other}/, which shipped code never does"
    if other not in TOP_RANK or top not in TOP_RANK:
        return None
    if TOP_RANK[other] > TOP_RANK[top]:
        return f"reaches {other}/, a layer above {top}/"
    if other != top:
        if TOP_RANK[other] == TOP_RANK[top] and not is_interface(target):
            return f"reaches {other}/ other than through a control's interface header"
        return None
    parts = PART_RANK.get(top)
    if parts is None or len(source.parts) < 3 or len(target.parts) < 3:
        return None
    mine, theirs = source.parts[1], target.parts[1]
    if parts.get(theirs, len(parts)) > parts.get(mine, len(parts)):
        return f"reaches {top}/{theirs}/, a part above {top}/{mine}/"
    return None


def included_path(root, source, bracket, name):
    """The included file as a path from the root; None for a header outside the tree."""
    if bracket == '"':
        beside = (root / source).parent / name
        if beside.exists():
            try:
                return beside.resolve().relative_to(root.resolve())
            except ValueError:
                return None
    path = pathlib.PurePosixPath(name)
    if path.parts and (path.parts[0] in TOP_RANK or path.parts[0] in UNSHIPPED):
        return pathlib.Path(name)
    return None


def shipped_files(root):
    for top in TOP_RANK:
        for path in sorted((root / top).rglob("*")):
            relative = path.relative_to(root)
            if not is_test(relative) and path.is_file():
                yield relative


def folder_faults(root):
    faults = []
    for top, parts in PART_RANK.items():
        folder = root / top
        if not folder.is_dir():
            continue
        for sub in sorted(p for p in folder.iterdir() if p.is_dir()):
            if sub.name not in parts:
                faults.append(f"{top}/{sub.name}: not in the order of scripts/check_client_layers.py")
    return faults


def include_faults(root):
    faults = []
    for source in shipped_files(root):
        if source.suffix not in (".cpp", ".h"):
            continue
        for bracket, name in INCLUDE.findall((root / source).read_text(encoding="utf-8")):
            target = included_path(root, source, bracket, name)
            why = target and fault_of(source, target)
            if why:
                faults.append(f"{source}: includes {name}: {why}")
    return faults


def link_faults(root):
    # Where each library of the tree is made: the folder of its CMakeLists.txt.
    homes = {}
    for path in sorted(root.rglob("CMakeLists.txt")):
        relative = path.relative_to(root)
        if relative.parts[0] in TOP_RANK or relative.parts[0] in UNSHIPPED:
            for library, sources in ADD_LIBRARY.findall(path.read_text(encoding="utf-8")):
                files = [name for name in sources.split() if name not in LIBRARY_KINDS]
                # Test help made beside a module has all its sources in its tests/ folder.
                tests = files and all(name.startswith("tests/") for name in files)
                homes[library] = relative.parent / "tests" if tests else relative.parent
    faults = []
    for path in (p for p in shipped_files(root) if p.name == "CMakeLists.txt"):
        for library, linked in LINK.findall((root / path).read_text(encoding="utf-8")):
            if homes.get(library) != path.parent:
                continue  # a test program, or a target made elsewhere
            for other in (name for name in linked.split() if name in homes):
                home = homes[other]
                why = ("links a library of tests" if is_test(home) else
                       fault_of(path.parent / "x", home / "x"))
                if why:
                    faults.append(f"{path}: {library} links {other}: {why}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    faults = folder_faults(root) + include_faults(root) + link_faults(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
