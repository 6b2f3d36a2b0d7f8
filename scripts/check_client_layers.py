#!/usr/bin/env python3
"""Fails when shipped code reaches a layer above its own, by an include or by a link.

The orders are those of docs/architecture.md:
- the top-level folders: common/, then platform/, then the deliverables (side by side), then
  service/. A deliverable reaches another only through a control's interface header
  ("swarmlet/swarmlet_interface.h"), and links none of another's libraries;
- the client's parts (folders of client/) and the reader's layers (folders of reader/), each
  from the bottom up: a folder reaches its own folder and the folders before it only.
Every include of a shipped file is resolved to the file it names as the compiler would find it:
continued lines joined and comments removed first, the path normalised ("a/../b"), beside the
including file for "..." and from the source root. An include through a macro is refused: the
check cannot follow it. The links and include folders of every target are read from CMake itself
(cmake/LayerGraph.cmake writes them at every configure), so every way of writing them counts.
Tests (the tests/ folders) may reach any layer, and shipped code never includes them or links
their libraries. A client or reader folder missing from its order fails, so that a new folder
takes its place in the order.

Usage: check_client_layers.py [build folder]; the default is build/test of this script's tree.
The build folder must be configured; when a listfile changed since, it is configured again.
"""
import os
import pathlib
import re
import subprocess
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
# What cmake/LayerGraph.cmake writes in the build folder.
GRAPH = pathlib.Path("layers") / "targets.txt"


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


def in_tree(root, path):
    """`path` (absolute, normalised) as a path from the root, or None outside the tree."""
    try:
        return pathlib.PurePosixPath(os.path.relpath(path, root)) if os.path.commonpath(
            [root, path]) == str(root) else None
    except ValueError:
        return None


# --- Includes -------------------------------------------------------------------------------

COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^()\\\s]{0,16})\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.DOTALL)
DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*include\b[ \t]*(.*)$", re.MULTILINE)


def preprocessed(text):
    """The text as the preprocessor reads its directives: continued lines joined, each comment
    one blank. Literals stay; a raw string's lines are no directives and are blanked."""
    text = re.sub(r"\\\r?\n", "", text)

    def replace(match):
        token = match.group(0)
        if token.startswith("/"):
            return " "
        return '""' if token.startswith("R") else token
    return COMMENT_OR_LITERAL.sub(replace, text)


def includes(text):
    """(bracket, name) of each include; bracket None for an include through a macro."""
    found = []
    for rest in DIRECTIVE.findall(preprocessed(text)):
        rest = rest.strip()
        match = re.match(r'"([^"]*)"|<([^>]*)>', rest)
        if match and match.group(1) is not None:
            found.append(('"', match.group(1)))
        elif match:
            found.append(("<", match.group(2)))
        else:
            found.append((None, rest))
    return found


def included_path(root, source, bracket, name):
    """The included file as a path from the root; None for a header outside the tree."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.normpath(os.path.join(root, source.parent, name)))
    candidates.append(os.path.normpath(os.path.join(root, name)))
    for candidate in candidates:
        if os.path.exists(candidate):
            return in_tree(root, os.path.realpath(candidate))
    # A file that is not there (yet): named from the root when it names a folder of the tree.
    for candidate in reversed(candidates):
        path = in_tree(root, candidate)
        if path and path.parts and (path.parts[0] in TOP_RANK or path.parts[0] in UNSHIPPED):
            return path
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
    root = pathlib.Path(os.path.realpath(root))
    faults = []
    for source in shipped_files(root):
        if source.suffix not in (".cpp", ".h"):
            continue
        text = (root / source).read_text(encoding="utf-8", errors="surrogateescape")
        for bracket, name in includes(text):
            if bracket is None:
                faults.append(f"{source}: includes {name}: through a macro, which the check "
                              "cannot follow; name the file")
                continue
            target = included_path(root, source, bracket, name)
            why = target and fault_of(pathlib.PurePosixPath(source), target)
            if why:
                faults.append(f"{source}: includes {name}: {why}")
    return faults


# --- Links and include folders, from CMake ----------------------------------------------------

class Target:
    def __init__(self, name, kind, home):
        self.name, self.kind, self.home = name, kind, home
        self.sources, self.links, self.folders = [], [], []


def read_graph(build):
    """The root, the build folder and the targets that CMake wrote at its last configure."""
    values, targets = {}, {}
    for line in (build / GRAPH).read_text(encoding="utf-8").splitlines():
        fact, name, *rest = line.split("\t")
        if fact in ("root", "build"):
            values[fact] = rest[0]
        elif fact == "target":
            targets[name] = Target(name, rest[0], rest[1])
        elif fact == "source":
            targets[name].sources.append(rest[0])
        elif fact == "link":
            targets[name].links.append(rest[0])
        elif fact == "include":
            targets[name].folders.append(rest[0])
    return values["root"], values["build"], targets


def place(root, build, target):
    """Where a target stands: its folder from the root, under tests/ for test programs and
    test help (a target whose sources all sit in tests/ folders); None outside the layers."""
    home = in_tree(root, os.path.normpath(target.home))
    if home is None or not home.parts:
        return None
    files = []
    for source in target.sources:
        if "$<" in source:
            continue
        path = os.path.normpath(os.path.join(target.home, source))
        if in_tree(build, path) is None:
            files.append(in_tree(root, path))
    if files and all(path is not None and is_test(path) for path in files):
        return home / "tests"
    return home


def folders_named(item):
    """The absolute folders that one include folder item names, generator expressions
    unwrapped."""
    return re.findall(r"(/[^;<>$,]*)", item)


def link_faults(root, build, targets):
    places = {name: place(root, build, target) for name, target in targets.items()}
    faults = []
    for name, target in sorted(targets.items()):
        home = places[name]
        if home is None or is_test(home) or home.parts[0] not in TOP_RANK:
            continue
        for other in target.links:
            there = places.get(other)
            if there is None:
                continue
            why = ("links a library of tests" if is_test(there) else
                   fault_of(home / "x", there / "x"))
            if why:
                faults.append(f"{home}: {name} links {other}: {why}")
        for item in dict.fromkeys(target.folders):
            for folder in folders_named(item):
                folder = os.path.normpath(folder)
                path = in_tree(root, folder)
                if path is None or not path.parts or in_tree(build, folder) is not None:
                    continue
                why = fault_of(home / "x", path / "x")
                if not why and path.parts[0] in PART_RANK and len(path.parts) == 1:
                    why = f"opens every part of {path.parts[0]}/ to its includes"
                if why:
                    faults.append(f"{home}: {name} includes the folder {path}: {why}")
    return faults


def stale(root, build):
    """Whether a listfile changed after the build folder's graph was written."""
    graph = build / GRAPH
    if not graph.exists():
        return True
    written = graph.stat().st_mtime
    for folder, subfolders, files in os.walk(root):
        # Build folders (any folder with a CMake cache) and the repository's own data.
        subfolders[:] = [name for name in subfolders if name != ".git" and
                         not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                if os.stat(os.path.join(folder, name)).st_mtime > written:
                    return True
    return False


def main():
    here = pathlib.Path(__file__).resolve().parent.parent
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else here / "build" / "test").resolve()
    if not (build / "CMakeCache.txt").exists():
        print(f"{build} is not configured: configure it first (cmake -S . -B {build} ...)",
              file=sys.stderr)
        return 2
    root_in_cache = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$",
                              (build / "CMakeCache.txt").read_text(encoding="utf-8"), re.MULTILINE)
    if root_in_cache and stale(pathlib.Path(root_in_cache.group(1)), build):
        subprocess.run(["cmake", str(build)], check=True, stdout=subprocess.DEVNULL)
    root, build_dir, targets = read_graph(build)
    root = pathlib.Path(os.path.realpath(root))
    faults = (folder_faults(root) + include_faults(root) +
              link_faults(str(root), os.path.realpath(build_dir), targets))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
