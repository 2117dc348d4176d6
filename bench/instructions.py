#!/usr/bin/env python3
"""Instructions per call of one function of a benchmark, counted by callgrind.

    bench/instructions.py BINARY FILTER FUNCTION [--min-time SECONDS]

Runs BINARY under callgrind with only FUNCTION's calls collected (a glob over demangled names,
e.g. '*FlatCrowd::Frame*') and the benchmarks matching FILTER, then prints the instructions of
all its calls divided by their number. Instruction counts do not move with the host's load, so
a ratio of two of them compares the work alone.
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys
import tempfile


def per_call(binary, bfilter, function, min_time):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                        f"--toggle-collect={function}", binary, f"--benchmark_filter={bfilter}",
                        f"--benchmark_min_time={min_time}"],
                       check=True, capture_output=True, text=True)
        names, calls, total, pending = {}, 0, 0, None
        with open(out) as f:
            for line in f:
                m = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line)
                if m:
                    if m.group(3):
                        names[m.group(2)] = m.group(3).strip()
                    pending = m.group(2) if m.group(1) == "cfn" else None
                    continue
                if line.startswith("calls=") and pending is not None:
                    if fnmatch.fnmatchcase(names.get(pending, ""), function):
                        calls += int(line.split("=")[1].split()[0])
                    pending = None
                elif line.startswith(("summary:", "totals:")):
                    total = int(line.split()[1])
        if calls == 0:
            sys.exit(f"no call of {function} in the run")
        return total / calls, calls


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("filter")
    ap.add_argument("function")
    ap.add_argument("--min-time", type=float, default=0.5)
    a = ap.parse_args()
    ir, calls = per_call(a.binary, a.filter, a.function, a.min_time)
    print(f"{ir:.0f} instructions per call over {calls} calls")


if __name__ == "__main__":
    main()
