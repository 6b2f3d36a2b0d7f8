#!/usr/bin/env python3
"""Names the cases of a ctest run (its output, given as the argument) that passed only on their
second run: a case with a failing result line before its passing one. ctest itself reports such
a case as passed, so scripts/test.sh prints these lines last, where they are seen.
"""
import re
import sys

# "  12/900 Test  #34: harrowen_links_tests.Case ....   Passed    1.20 sec", or the same with
# "***Failed", "***Timeout", "***Exception: ..." in place of "Passed".
RESULT = re.compile(r"Test\s+#\d+: (\S+) \.*\s*(.*)$")


def second_run_passes(lines):
    failed, passed = [], []
    for line in lines:
        match = RESULT.search(line)
        if not match:
            continue
        name, result = match.groups()
        if result.startswith("Passed"):
            passed.append(name)
        elif name not in failed:
            failed.append(name)
    return [name for name in failed if name in passed]


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
        names = second_run_passes(log)
    print(f"== passed only on their second run: {len(names)}")
    for name in names:
        print(f"   {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
