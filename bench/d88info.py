#!/usr/bin/env python3
"""Times d88info beside cat on the benchmark's 64-disk image, with its memory and reads.

Builds the Release tree build-bench/ (as run.py does), makes the image of
DISKS game disks on full 2D geometry and a copy of it with one data byte
changed in the middle disk, then runs `cat` and d88info alternately RUNS
times, every output to /dev/null, and prints the median wall times and the
median of the run-by-run ratios, each with its quartiles, for d88info's
default report, --json, --json --sectors (beside `cat IMAGE`), --compare
against the copy (beside `cat IMAGE COPY`) and --hashes (beside `sha1sum IMAGE`). For each it also prints the peak
memory of the run (its maximum resident set, from getrusage through
/usr/bin/time) and
the bytes it read (rchar of /proc/PID/io, read before the child is reaped)
against the file's size. Then the hostile case: a sparse file of 2 GB whose
header says it is one disk of 2 GB, with four tracks near its end, timed
with its memory and reads in the default and --json --sectors modes. Then
the images of bench/makehostile, whose 164 slots all name one track (of
65,535 records of no data, of 20,000 of 128 bytes, and 64 disks of those in
a sparse file of 2 GiB; and 164 slots each a record further into one
track of 65,535), with their time, memory and exit status, and
--compare of each against a copy of itself and against the 64-disk
image. Last
the targets, the core count and the load average, for the machine may be
busy with other work. With --worst BYTES it also times d88info once on
bench/makeworstcase's hostile image of that size.

    python3 bench/d88info.py [--runs N] [--disks N] [--worst BYTES]
"""

import os
import statistics
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402  (the image, and the timing beside a floor)
from measure import measured, mib, peak_memory, timed  # noqa: E402

# The targets: d88info's median wall time at most this many times cat's, in
# each mode; its peak memory in every mode; its reads against the file.
# --hashes is timed beside `sha1sum IMAGE`, and reads the file twice: the
# report's pass, then the hashes' own from start to end.
TARGET_RATIOS = {"default": 1.5, "--json": 2.0, "--json --sectors": 4.0, "--compare": 3.0,
                 "--hashes": 3.0}
TARGET_MEMORY = 16 << 20
TARGET_READS = {"--hashes": 2.05}
DEFAULT_TARGET_READS = 1.05
TARGET_HOSTILE_SECONDS = 0.1

HOSTILE_SIZE = 2_000_000_000
HOSTILE_TRACKS = (("empty", "1 MB, 65,535 records of 0"),
                  ("full", "2.9 MB, 20,000 of 128"),
                  ("sparse", "2 GiB sparse, 64 such disks"),
                  ("inside", "1 MB, slot s at record s"))
HEADER_SIZE = 688
RECORD_SIZE = 16 + 256


def paired(command, floor, runs):
    """Median and quartiles of the wall times of `command`, of `floor` and of
    their run-by-run ratios, and the largest peak memory and reads of
    `command`, over `runs` runs taken alternately."""
    times, floors, ratios, read = measure.alternated(command, floor, runs)
    figures = [measure.spread(v) for v in (times, floors, ratios)]
    memory = max(peak_memory(command) for _ in range(3))
    return figures, memory, read


def hostile_image(path):
    """A sparse file of HOSTILE_SIZE bytes: one disk header that says the disk
    is that large, and four formatted tracks of 16 sectors at its end."""
    tracks = 4
    track_size = 16 * RECORD_SIZE
    at = HOSTILE_SIZE - tracks * track_size
    header = bytearray(HEADER_SIZE)
    header[0:7] = b"HOSTILE"
    struct.pack_into("<I", header, 0x1C, HOSTILE_SIZE)
    body = bytearray()
    for slot in range(tracks):
        struct.pack_into("<I", header, 0x20 + 4 * slot, at + slot * track_size)
        for r in range(1, 17):
            record = bytearray(RECORD_SIZE)
            record[0:4] = bytes((slot >> 1, slot & 1, r, 1))
            struct.pack_into("<H", record, 4, 16)
            struct.pack_into("<H", record, 14, 256)
            body += record
    with open(path, "wb") as f:
        f.write(header)
        f.seek(at)
        f.write(body)
        f.truncate(HOSTILE_SIZE)


def main():
    parser = measure.arguments(__doc__.splitlines()[0], runs=31)
    parser.add_argument("--worst", type=int, default=0, metavar="BYTES")
    options = parser.parse_args()

    image = measure.bench_image(options.disks)
    copy = measure.work_file("disks%d-changed.d88" % options.disks)
    size = measure.changed_copy(image, copy)
    d88info = measure.program("d88info")

    print("%d cores, load average %.2f %.2f %.2f" % ((os.cpu_count() or 0,) + os.getloadavg()))
    print("%-18s %-26s %-24s %-22s %-9s %s" % ("%d disks, %.1f MB" % (options.disks, size / 1e6),
                                              "d88info ms", "cat ms", "ratio", "memory",
                                              "read / file"))
    met = []
    modes = (("default", [image], ["cat", image], size),
             ("--json", ["--json", image], ["cat", image], size),
             ("--json --sectors", ["--json", "--sectors", image], ["cat", image], size),
             ("--compare", ["--compare", image, copy], ["cat", image, copy], 2 * size),
             ("--hashes", ["--hashes", image], ["sha1sum", image], size))
    for label, arguments, floor, files in modes:
        figures, memory, read = paired([d88info] + arguments, floor, options.runs)
        (t, tq), (f, fq), (ratio, rq) = figures
        print("%-18s %7.2f [%6.2f .. %6.2f]   %6.2f [%5.2f .. %5.2f]   %5.2f [%5.2f .. %5.2f]"
              "   %5.1f MiB  %.4f" % (label, t * 1e3, tq[0] * 1e3, tq[2] * 1e3, f * 1e3,
                                       fq[0] * 1e3, fq[2] * 1e3, ratio, rq[0], rq[2], mib(memory),
                                       read / files))
        met.append(("%s: ratio %.2f <= %.1f" % (label, ratio, TARGET_RATIOS[label]),
                    ratio <= TARGET_RATIOS[label]))
        met.append(("%s: peak memory %.1f MiB <= 16 MiB" % (label, mib(memory)),
                    memory <= TARGET_MEMORY))
        reads = TARGET_READS.get(label, DEFAULT_TARGET_READS)
        met.append(("%s: read %.4f x the files <= %.2f" % (label, read / files, reads),
                    read <= reads * files))
    print("(%d runs each, taken alternately: medians [quartiles]; the ratio is that of the"
          " run-by-run ratios; memory and reads the largest of the runs)" % options.runs)

    hostile = measure.work_file("hostile-2gb.d88")
    hostile_image(hostile)
    print("hostile header, a sparse file of %.1f GB that says it is one disk:" % (HOSTILE_SIZE / 1e9))
    for label, arguments in (("default", []), ("--json --sectors", ["--json", "--sectors"])):
        measured([d88info] + arguments + [hostile])  # warms the page cache
        runs = [measured([d88info] + arguments + [hostile]) for _ in range(options.runs)]
        wall = statistics.median(r[0] for r in runs)
        read = max(r[1] for r in runs)
        memory = max(peak_memory([d88info] + arguments + [hostile]) for _ in range(3))
        print("  %-18s %6.2f ms   %5.1f MiB   %d bytes read" % (label, wall * 1e3, mib(memory),
                                                                 read))
        met.append(("hostile, %s: %.3f s <= 0.1 s" % (label, wall), wall <= TARGET_HOSTILE_SECONDS))
        met.append(("hostile, %s: peak memory %.1f MiB <= 16 MiB" % (label, mib(memory)),
                    memory <= TARGET_MEMORY))
    os.remove(hostile)

    # The images whose 164 slots all name one track (bench/makehostile): each
    # slot's track is walked once, and the problems kept are bounded.
    print("every slot at one track (bench/makehostile):")
    for kind, what in HOSTILE_TRACKS:
        image = measure.work_file("hostile-%s.d88" % kind)
        subprocess.run([measure.program("bench/makehostile"), kind, image], check=True,
                       stdout=subprocess.DEVNULL)
        twin = measure.work_file("hostile-%s-copy.d88" % kind)
        subprocess.run(["cp", "--sparse=always", image, twin], check=True)
        for label, arguments in (("default", [image]),
                                 ("--json --sectors", ["--json", "--sectors", image]),
                                 ("--compare copy", ["--compare", image, twin]),
                                 ("--compare 64 disks", ["--compare", image, copy])):
            command = [d88info] + arguments
            status = subprocess.run(command, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode
            wall = statistics.median(timed(command) for _ in range(5))
            memory = max(peak_memory(command) for _ in range(3))
            print("  %-6s %-28s %-20s %8.2f ms   %5.1f MiB   exit %d" % (
                kind, what, label, wall * 1e3, mib(memory), status))
            met.append(("%s, %s: exit %d, no abort" % (kind, label, status), status in (0, 2, 3)))
            met.append(("%s, %s: peak memory %.1f MiB <= 16 MiB" % (kind, label, mib(memory)),
                        memory <= TARGET_MEMORY))
        os.remove(image)
        os.remove(twin)

    print("targets:")
    for what, ok in met:
        print("  %-4s %s" % ("met" if ok else "MISS", what))
    print("load average at the end %.2f %.2f %.2f" % os.getloadavg())

    if options.worst:
        worst = measure.work_file("worst%d.d88" % options.worst)
        subprocess.run([measure.program("bench/makeworstcase"), str(options.worst), worst],
                       check=True)
        for label, arguments in (("default", []), ("--json --sectors", ["--json", "--sectors"])):
            print("worst case, %.1f MB, %s: %.2f s" % (os.path.getsize(worst) / 1e6, label,
                                                       timed([d88info] + arguments + [worst])))


if __name__ == "__main__":
    main()
