#!/usr/bin/env python3
"""Runs a command and writes down the processor time of every test that its ctest runs.

usage: ci_test_cpu.py OUTPUT.tsv -- COMMAND...

Every half second it reads /proc: each child of the outermost ctest is one test, named by
its --gtest_filter (or its command), and its time is its own and that of every process
below it (children that ended count once their parent has waited for them). A test that
mostly waits shows little processor time against its wall-clock time.
"""
import os
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def processes():
    """pid -> (ppid, cpu seconds with reaped children, argv) of every readable process."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
            with open(f"/proc/{name}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        ppid = int(fields[1])
        cpu = sum(int(v) for v in fields[11:15]) / TICK
        found[int(name)] = (ppid, cpu, [a.decode(errors="replace") for a in argv if a])
    return found


def test_name(argv):
    for arg in argv:
        if arg.startswith("--gtest_filter="):
            return arg[len("--gtest_filter="):]
    return " ".join(os.path.basename(a) for a in argv).replace("\t", " ").replace("\n", " ")[:100]


def is_ctest(argv):
    return bool(argv) and os.path.basename(argv[0]) == "ctest"


def sample(root, cpu_by_test):
    table = processes()
    children = {}
    for pid, (ppid, _, _) in table.items():
        children.setdefault(ppid, []).append(pid)

    def below(pid):
        stack = [pid]
        while stack:
            p = stack.pop()
            yield p
            stack.extend(children.get(p, []))

    # The outermost ctest under our command; the ctest inside a test belongs to that test.
    main_ctest = None
    for pid in below(root):
        if pid in table and is_ctest(table[pid][2]):
            ancestor, outer = table[pid][0], True
            while ancestor in table and ancestor != root:
                if is_ctest(table[ancestor][2]):
                    outer = False
                    break
                ancestor = table[ancestor][0]
            if outer:
                main_ctest = pid
                break
    if main_ctest is None:
        return
    for test_pid in children.get(main_ctest, []):
        if not table[test_pid][2]:
            continue  # not started yet, or ended
        name = test_name(table[test_pid][2])
        total = sum(table[p][1] for p in below(test_pid) if p in table)
        key = (name, test_pid)
        cpu_by_test[key] = max(cpu_by_test.get(key, 0.0), total)


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    output, command = sys.argv[1], sys.argv[3:]
    cpu_by_test = {}
    child = subprocess.Popen(command)
    while child.poll() is None:
        sample(child.pid, cpu_by_test)
        time.sleep(0.5)
    with open(output, "w") as f:
        for (name, _), cpu in sorted(cpu_by_test.items()):
            f.write(f"{name}\t{cpu:.1f}\n")
    sys.exit(child.returncode)


if __name__ == "__main__":
    main()
