#!/usr/bin/env python3
"""Fails when the client's shipped code includes a header of a part above its own.

The client's parts (folders of client/) from the bottom up, as docs/architecture.md lists
them: a file of one part includes headers of its own part and of the parts before it only.
Tests (the tests/ folders) may include any part. A folder missing from the list fails too, so
that a new part takes its place in the order.
"""
import pathlib
import re
import sys

ORDER = [
    "base",
    "requests",
    "frame",
    "updates",
    "notices",
    "location",
    "portal",
    "account",
    "links",
    "downloads",
    "library",
    "watcher",
    "centre",
    "settings",
    "login",
    "shell",
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"client/([^/"]+)/', re.MULTILINE)


def main():
    client = pathlib.Path(__file__).resolve().parent.parent / "client"
    rank = {part: i for i, part in enumerate(ORDER)}
    faults = []
    for folder in sorted(p for p in client.iterdir() if p.is_dir()):
        if folder.name not in rank:
            faults.append(f"client/{folder.name}: not in the order of scripts/check_client_layers.py")
            continue
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".cpp", ".h") or "tests" in source.relative_to(folder).parts:
                continue
            for part in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if rank.get(part, len(ORDER)) > rank[folder.name]:
                    faults.append(f"{source.relative_to(client.parent)}: includes client/{part}/, "
                                  f"a part above client/{folder.name}/")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
