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

import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402  (the image, and the timing beside a floor)


def quartiles(values):
    return statistics.quantiles(values, n=4, method="inclusive")


def main():
    options = measure.arguments(__doc__.splitlines()[0], runs=51).parse_args()

    image = measure.bench_image(options.disks)
    copy = measure.work_file("disks%d-changed.d88" % options.disks)
    size = measure.changed_copy(image, copy)

    d88info = measure.program("d88info")
    found = subprocess.run([d88info, "--json", "--compare", image, copy], stdout=subprocess.PIPE)
    differences = [d for disk in json.loads(found.stdout)["disks"] for d in disk["differences"]]
    if found.returncode != 3 or [d["what"] for d in differences] != ["data"]:
        sys.exit("the comparison did not find the one difference: %s" % differences)

    cat = ["cat", image, copy]
    print("%d disks, 2 x %.1f MB, %d runs each, taken alternately: quartiles (25%%, median, 75%%)"
          % (options.disks, size / 1e6, options.runs))
    for label, arguments in (("--compare", ["--compare"]), ("--json --compare", ["--json", "--compare"])):
        command = [d88info] + arguments + [image, copy]
        times, floors, ratios, _ = measure.alternated(command, cat, options.runs)
        print("%-18s d88info %s ms   cat %s ms   ratio %s" % (
            label,
            " / ".join("%.1f" % (q * 1e3) for q in quartiles(times)),
            " / ".join("%.1f" % (q * 1e3) for q in quartiles(floors)),
            " / ".join("%.2f" % q for q in quartiles(ratios))))


if __name__ == "__main__":
    main()
