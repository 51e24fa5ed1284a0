#!/usr/bin/env python3
"""Times d88merge beside cat on two copies of the benchmark's 64-disk image.

Builds the Release tree build-bench/ (as run.py does), makes the image of
DISKS game disks on full 2D geometry and a copy of it with one damaged record
on every disk (a data CRC error in the status byte and one data byte changed,
in a music sector), then runs `d88merge -o OUT IMAGE COPY` and
`cat IMAGE COPY > OUT2` alternately RUNS times, the report to /dev/null, and
prints the median wall times and the median of the run-by-run ratios, each
with its quartiles; the peak memory of the merge (its maximum resident set,
through /usr/bin/time) and the bytes it read (rchar of /proc/PID/io) against
the two files; and checks that the merged image is the undamaged image, byte
for byte. Last the targets, the core count and the load average, for the
machine may be busy with other work.

    python3 bench/d88merge.py [--runs N] [--disks N]
"""

import os
import statistics
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402  (the image, and the timing beside a floor)
from measure import mib, peak_memory, timed  # noqa: E402

# The targets: the merge's median wall time at most this many times that of
# cat writing both files into one (the merge reads each input once and writes
# one image); its peak memory bounded as d88info's is, a window an input and
# one merged disk, not the files.
TARGET_RATIO = 3.0
TARGET_MEMORY = 16 << 20
TARGET_READS = 1.05
TARGET_HOSTILE_SECONDS = 10.0

# bench/makehostile's kinds, with what each is, and the exit status the
# merge of one with a copy of itself ends with.
HOSTILE_TRACKS = (("empty", "1 MB, 65,535 records of 0", (0, 2)),
                  ("full", "2.9 MB, 20,000 of 128", (0, 2)),
                  ("sparse", "2 GiB sparse, 64 such disks", (1,)),
                  ("inside", "1 MB, slot s at record s of one track", (0, 2)),
                  ("before", "1 MB, slot s at record 163 - s of one track", (1,)))

HEADER_SIZE = 688
DAMAGED_SLOT = 40  # a track every disk of the image holds in full
DATA_CRC_ERROR = 0xB0


def damaged_copy(image):
    """The image's bytes with one record of every disk damaged: record
    (disk index mod 16) of slot DAMAGED_SLOT."""
    data = bytearray(image)
    disk = 0
    at = 0
    while at + HEADER_SIZE <= len(data):
        size = struct.unpack_from("<I", data, at + 0x1C)[0]
        track = at + struct.unpack_from("<I", data, at + 0x20 + 4 * DAMAGED_SLOT)[0]
        record = track
        for _ in range(disk % 16):
            record += 16 + struct.unpack_from("<H", data, record + 14)[0]
        data[record + 8] = DATA_CRC_ERROR
        data[record + 16 + 40] ^= 0x01
        at += size
        disk += 1
    return bytes(data), disk


def main():
    options = measure.arguments(__doc__.splitlines()[0], runs=31).parse_args()

    image = measure.bench_image(options.disks)
    copy = measure.work_file("disks%d-damaged.d88" % options.disks)
    merged = measure.work_file("disks%d-merged.d88" % options.disks)
    joined = measure.work_file("disks%d-cat.d88" % options.disks)
    with open(image, "rb") as f:
        original = f.read()
    damaged, disks = damaged_copy(original)
    with open(copy, "wb") as f:
        f.write(damaged)
    d88merge = [measure.program("d88merge"), "-o", merged, copy, image]
    cat = "cat '%s' '%s' > '%s'" % (image, copy, joined)
    files = 2 * len(original)

    times, floors, ratios, read = measure.alternated(d88merge, cat, options.runs)
    # Every run writes the same merged image: the last is checked.
    with open(merged, "rb") as f:
        whole = f.read() == original
    memory = max(peak_memory(d88merge) for _ in range(3))
    (t, tq), (f, fq), (ratio, rq) = [measure.spread(v) for v in (times, floors, ratios)]

    print("%d cores, load average %.2f %.2f %.2f" % ((os.cpu_count() or 0,) + os.getloadavg()))
    print("two copies of %d disks, %.1f MB each, %d damaged records in the second"
          % (options.disks, len(original) / 1e6, disks))
    print("  d88merge  %7.2f [%6.2f .. %6.2f] ms" % (t * 1e3, tq[0] * 1e3, tq[2] * 1e3))
    print("  cat A B   %7.2f [%6.2f .. %6.2f] ms" % (f * 1e3, fq[0] * 1e3, fq[2] * 1e3))
    print("  ratio     %7.2f [%6.2f .. %6.2f]" % (ratio, rq[0], rq[2]))
    print("  peak memory %.1f MiB, read %.4f x the two files" % (mib(memory), read / files))
    print("  the merged image is the undamaged image: %s" % ("yes" if whole else "NO"))
    print("(%d runs each, taken alternately: medians [quartiles]; the ratio is that of the"
          " run-by-run ratios; memory and reads the largest of the runs)" % options.runs)
    met = []
    print("the hostile images of bench/makehostile, each merged with a copy of itself:")
    for kind, what, statuses in HOSTILE_TRACKS:
        hostile = measure.work_file("hostile-%s.d88" % kind)
        twin = measure.work_file("hostile-%s-copy.d88" % kind)
        out = measure.work_file("hostile-%s-merged.d88" % kind)
        subprocess.run([measure.program("bench/makehostile"), kind, hostile], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cp", "--sparse=always", hostile, twin], check=True)
        # Its message (the sparse one's refusal) to /dev/null, the shell
        # replaced by the merge so that the memory measured is the merge's.
        command = ["sh", "-c", 'exec "$@" 2>/dev/null', "sh",
                   measure.program("d88merge"), "-o", out, hostile, twin]
        status = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
        wall = statistics.median(timed(command) for _ in range(3))
        peak = max(peak_memory(command) for _ in range(3))
        left = os.path.getsize(out) if os.path.exists(out) else None
        print("  %-6s %-28s %8.2f s   %5.1f MiB   exit %d   %s" % (
            kind, what, wall, mib(peak), status,
            "nothing written" if left is None else "%.1f MB written" % (left / 1e6)))
        met.append(("%s: exit %d, %s" % (kind, status, "expected" if status in statuses
                                          else "not %s" % statuses), status in statuses))
        met.append(("%s: %.2f s <= %.0f s" % (kind, wall, TARGET_HOSTILE_SECONDS),
                    wall <= TARGET_HOSTILE_SECONDS))
        met.append(("%s: peak memory %.1f MiB <= 16 MiB" % (kind, mib(peak)),
                    peak <= TARGET_MEMORY))
        for path in (hostile, twin, out):
            if os.path.exists(path):
                os.remove(path)
    print("targets:")
    for what, ok in met + [("ratio %.2f <= %.1f" % (ratio, TARGET_RATIO), ratio <= TARGET_RATIO),
                     ("peak memory %.1f MiB <= 16 MiB" % mib(memory), memory <= TARGET_MEMORY),
                     ("read %.4f x the files <= %.2f" % (read / files, TARGET_READS),
                      read <= TARGET_READS * files),
                     ("the merged image is whole", whole)]:
        print("  %-4s %s" % ("met" if ok else "MISS", what))
    print("load average at the end %.2f %.2f %.2f" % os.getloadavg())
    for path in (merged, joined, copy):
        os.remove(path)


if __name__ == "__main__":
    main()
