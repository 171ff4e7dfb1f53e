#!/usr/bin/env python3
"""Runs a libFuzzer target and fails when it fails or when its run covers too few edges.

    check_fuzz_coverage.py MIN_EDGES FUZZER [ARG...]

A fuzz target whose libraries lack coverage instrumentation still runs, finds nothing and passes:
libFuzzer sees only the edges of the target's own file and mutates blind. The edge count of the
run ("cov: N" on libFuzzer's status lines; the last one, normally on the "DONE" line) shows it, so
the run must reach more than MIN_EDGES edges. The fuzzer's output is passed through.
"""
import re
import subprocess
import sys

COV = re.compile(rb"\bcov: (\d+)")


def main(argv):
    if len(argv) < 3 or not argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    min_edges = int(argv[1])
    run = subprocess.run(argv[2:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    sys.stdout.buffer.write(run.stdout)
    sys.stdout.flush()
    if run.returncode != 0:
        print(f"check_fuzz_coverage: the fuzzer exited with {run.returncode}")
        return 1
    counts = COV.findall(run.stdout)
    if not counts:
        print("check_fuzz_coverage: the fuzzer printed no coverage (no \"cov:\" line)")
        return 1
    edges = int(counts[-1])
    if edges <= min_edges:
        print(f"check_fuzz_coverage: the run covered {edges} edges, not more than {min_edges}: "
              "are the libraries built with -fsanitize=fuzzer-no-link?")
        return 1
    print(f"check_fuzz_coverage: {edges} edges (more than {min_edges})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
