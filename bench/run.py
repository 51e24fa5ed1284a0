#!/usr/bin/env python3
"""Times tolvcut beside its floor and counts their system calls.

Builds the Release tree build-bench/, makes the images (the README's sample,
and DISKS game disks of title 2 on full 2D geometry), then for each image runs
the tool and the floor program alternately RUNS times, each writing into a
folder of its own, and prints the median wall times, the median of the
run-by-run ratios, and the system calls of one run of each (strace -c -f).
Last come the reader's micro-benchmarks.

    python3 bench/run.py [--runs N] [--disks N] [--no-micro]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build-bench")
WORK = os.path.join(BUILD, "work")
CALLS = ("lseek", "read", "openat", "write")


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build():
    run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
         "-DTOLVCUT_BENCHMARKS=ON", "-DBUILD_TESTING=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2)], stdout=subprocess.DEVNULL)


def timed(command, folder):
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def syscalls(command, folder):
    """The counts of strace -c -f for one run: the calls of CALLS and the total."""
    report = os.path.join(WORK, "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", report] + command, cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    counts = {}
    with open(report) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]):
                counts[fields[-1]] = int(fields[3])
            elif fields and fields[-1] == "total":
                counts["total"] = int(fields[2])
    return counts


def compare(label, image, manifest, runs):
    tool = [os.path.join(BUILD, "tolvcut"), image]
    floor = [os.path.join(BUILD, "bench", "floor"), image, manifest]
    folders = {}
    for name in ("tool", "floor"):
        folders[name] = os.path.join(WORK, label + "-" + name)
        shutil.rmtree(folders[name], ignore_errors=True)
        os.makedirs(folders[name])
    # One untimed run each warms the page cache and creates the files.
    timed(tool, folders["tool"])
    timed(floor, folders["floor"])
    tool_times, floor_times, ratios = [], [], []
    for _ in range(runs):
        t = timed(tool, folders["tool"])
        f = timed(floor, folders["floor"])
        tool_times.append(t)
        floor_times.append(f)
        ratios.append(t / f)
    for name in sorted(os.listdir(folders["floor"])):
        with open(os.path.join(folders["tool"], name), "rb") as a, \
                open(os.path.join(folders["floor"], name), "rb") as b:
            if a.read() != b.read():
                sys.exit("%s: %s differs between the tool and the floor" % (label, name))
    return {
        "tool": statistics.median(tool_times),
        "floor": statistics.median(floor_times),
        "ratio": statistics.median(ratios),
        "tool_calls": syscalls(tool, folders["tool"]),
        "floor_calls": syscalls(floor, folders["floor"]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--disks", type=int, default=64)
    parser.add_argument("--no-micro", action="store_true")
    options = parser.parse_args()

    build()
    os.makedirs(WORK, exist_ok=True)
    images = []
    sample = os.path.join(WORK, "sample.d88")
    run([os.path.join(BUILD, "makesample"), sample, sample + ".manifest"])
    images.append(("sample", sample))
    large = os.path.join(WORK, "disks%d.d88" % options.disks)
    run([os.path.join(BUILD, "bench", "makebenchimage"), str(options.disks), large, large + ".manifest"])
    images.append(("%d disks" % options.disks, large))

    print("%-10s %9s %12s %12s %8s   %s" % ("image", "size", "tolvcut", "floor", "ratio",
                                          "system calls (tolvcut / floor): " + " ".join(CALLS) + " total"))
    for label, image in images:
        r = compare(label.replace(" ", ""), image, image + ".manifest", options.runs)
        calls = "  ".join("%s %d/%d" % (c, r["tool_calls"].get(c, 0), r["floor_calls"].get(c, 0))
                          for c in CALLS + ("total",))
        print("%-10s %8.1fM %10.2fms %10.2fms %8.3f   %s" % (
            label, os.path.getsize(image) / 1e6, r["tool"] * 1e3, r["floor"] * 1e3, r["ratio"], calls))
    print("(median of %d runs each, taken alternately; ratio is the median of the run-by-run ratios)"
          % options.runs)

    if not options.no_micro:
        sys.stdout.flush()
        run([os.path.join(BUILD, "bench", "reader_bench"), "--benchmark_min_time=0.2"], cwd=WORK)


if __name__ == "__main__":
    main()
