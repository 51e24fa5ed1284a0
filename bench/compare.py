#!/usr/bin/env python3
"""Times d88info --compare beside cat of both files on the benchmark's image.

Builds the Release tree build-bench/ (as run.py does), makes the image of
DISKS game disks on full 2D geometry and a copy of it with one data byte
changed, in the middle disk, then runs `cat IMAGE COPY` and `d88info --compare IMAGE
COPY` (text, then --json) alternately RUNS times, every output to /dev/null,
and prints the quartiles of the wall times and of the run-by-run ratios. The
comparison must exit 3 (the two differ) and find the one data difference.

    python3 bench/compare.py [--runs N] [--disks N]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run as benchmark  # noqa: E402  (the build and the folders of run.py)


def timed(command):
    start = time.perf_counter()
    status = subprocess.run(command, check=False, stdout=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, status


def quartiles(values):
    return statistics.quantiles(values, n=4, method="inclusive")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=51)
    parser.add_argument("--disks", type=int, default=64)
    options = parser.parse_args()

    benchmark.build()
    os.makedirs(benchmark.WORK, exist_ok=True)
    image = os.path.join(benchmark.WORK, "disks%d.d88" % options.disks)
    copy = os.path.join(benchmark.WORK, "disks%d-changed.d88" % options.disks)
    subprocess.run([os.path.join(benchmark.BUILD, "bench", "makebenchimage"), str(options.disks),
                    image, image + ".manifest"], check=True)
    with open(image, "rb") as f:
        changed = bytearray(f.read())
    # The middle of the image is where a disk starts (an even number of
    # disks of one size): byte 40 of its first sector's data lies past the
    # 688-byte disk header and the 16-byte record header.
    changed[len(changed) // 2 + 688 + 16 + 40] ^= 0x01
    with open(copy, "wb") as f:
        f.write(changed)

    d88info = os.path.join(benchmark.BUILD, "d88info")
    found = subprocess.run([d88info, "--json", "--compare", image, copy], stdout=subprocess.PIPE)
    differences = [d for disk in json.loads(found.stdout)["disks"] for d in disk["differences"]]
    if found.returncode != 3 or [d["what"] for d in differences] != ["data"]:
        sys.exit("the comparison did not find the one difference: %s" % differences)

    cat = ["cat", image, copy]
    print("%d disks, 2 x %.1f MB, %d runs each, taken alternately: quartiles (25%%, median, 75%%)"
          % (options.disks, len(changed) / 1e6, options.runs))
    for label, arguments in (("--compare", ["--compare"]), ("--json --compare", ["--json", "--compare"])):
        command = [d88info] + arguments + [image, copy]
        timed(command)  # one untimed run each warms the page cache
        timed(cat)
        times, floors, ratios = [], [], []
        for _ in range(options.runs):
            t, _ = timed(command)
            f, _ = timed(cat)
            times.append(t)
            floors.append(f)
            ratios.append(t / f)
        print("%-18s d88info %s ms   cat %s ms   ratio %s" % (
            label,
            " / ".join("%.1f" % (q * 1e3) for q in quartiles(times)),
            " / ".join("%.1f" % (q * 1e3) for q in quartiles(floors)),
            " / ".join("%.2f" % q for q in quartiles(ratios))))


if __name__ == "__main__":
    main()
