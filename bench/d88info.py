#!/usr/bin/env python3
"""Times d88info beside cat on the benchmark's 64-disk image.

Builds the Release tree build-bench/ (as run.py does), makes the image of
DISKS game disks on full 2D geometry, then runs `cat IMAGE` and d88info
alternately RUNS times, every output to /dev/null, and prints the median wall
times and the median of the run-by-run ratios, each with its quartiles:
d88info's default report, --json, and --json --sectors, the whole report. With
--worst BYTES it also times d88info once on bench/makeworstcase's hostile image
of that size.

    python3 bench/d88info.py [--runs N] [--disks N] [--worst BYTES]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as benchmark  # noqa: E402  (the build and the folders of run.py)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=False, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def paired(command, floor, runs):
    # One untimed run each warms the page cache.
    timed(command)
    timed(floor)
    times, floors, ratios = [], [], []
    for _ in range(runs):
        t = timed(command)
        f = timed(floor)
        times.append(t)
        floors.append(f)
        ratios.append(t / f)
    return [(statistics.median(v), statistics.quantiles(v, n=4)) for v in (times, floors, ratios)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=31)
    parser.add_argument("--disks", type=int, default=64)
    parser.add_argument("--worst", type=int, default=0, metavar="BYTES")
    options = parser.parse_args()

    benchmark.build()
    os.makedirs(benchmark.WORK, exist_ok=True)
    image = os.path.join(benchmark.WORK, "disks%d.d88" % options.disks)
    subprocess.run([os.path.join(benchmark.BUILD, "bench", "makebenchimage"), str(options.disks),
                    image, image + ".manifest"], check=True)
    d88info = os.path.join(benchmark.BUILD, "d88info")
    cat = ["cat", image]

    print("%d cores" % (os.cpu_count() or 0))
    print("%-20s %-28s %-24s %s" % ("%d disks, %.1f MB" % (options.disks, os.path.getsize(image) / 1e6),
                                    "d88info ms", "cat ms", "ratio"))
    for label, arguments in (("default", []), ("--json", ["--json"]),
                             ("--json --sectors", ["--json", "--sectors"])):
        figures = paired([d88info] + arguments + [image], cat, options.runs)
        (t, tq), (f, fq), (ratio, rq) = figures
        print("%-20s %7.2f [%6.2f .. %6.2f]     %6.2f [%5.2f .. %5.2f]    %5.2f [%5.2f .. %5.2f]" % (
            label, t * 1e3, tq[0] * 1e3, tq[2] * 1e3, f * 1e3, fq[0] * 1e3, fq[2] * 1e3,
            ratio, rq[0], rq[2]))
    print("(%d runs each, taken alternately: medians [quartiles]; the ratio is that of the"
          " run-by-run ratios)" % options.runs)

    if options.worst:
        worst = os.path.join(benchmark.WORK, "worst%d.d88" % options.worst)
        subprocess.run([os.path.join(benchmark.BUILD, "bench", "makeworstcase"), str(options.worst),
                        worst], check=True)
        for label, arguments in (("default", []), ("--json --sectors", ["--json", "--sectors"])):
            print("worst case, %.1f MB, %s: %.2f s" % (os.path.getsize(worst) / 1e6, label,
                                                       timed([d88info] + arguments + [worst])))


if __name__ == "__main__":
    main()
