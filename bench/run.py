#!/usr/bin/env python3
"""Times tolvcut beside its floors and counts their system calls and reads.

Builds the Release tree build-bench/, makes the images (the README's sample,
and DISKS game disks of title 2 on full 2D geometry), then for each image runs
the tool and three floor programs in turn RUNS times, each writing into a
folder of its own. The floors read alike (one pread of each piece's records)
and differ in how they write: the floor, which writes as safely as the tool
(an unnamed file, linked in under its name where no file has it, else under a
temporary name renamed over the target); the named floor (a temporary file
made by name, renamed over the target); and the in-place floor. It does so
twice: in folders that already hold the files (the first, untimed run makes
them), and in folders emptied before every run. It prints the median wall
time of each with its quartiles and the mean user and system times; the
median and quartiles of the run-by-run ratios of wall time: the tool to each
floor (to the floor: the target), and the floors to one another (the price of
each guarantee); the ratio of the mean CPU times (user + system), the tool to
the floor; the system calls of one run of each by kind (strace -c -f), the
tool's beyond the floor's, in all, a file and by kind; the bytes each reads
and in how many calls (strace -e read,pread64); and the shared objects each
loads (ldd). The files and the standard output of all four must be the same,
byte for byte. Then whether the targets are met on the largest image, and
last the reader's micro-benchmarks.

With --worst BYTES it also makes the worst-case image of that size
(bench/makeworstcase) and times the tool on it (--worst-runs times).
--tool PATH times another build of tolvcut (an older one, say) in place of
the one just built; --out DIR has the programs write their files there.

    python3 bench/run.py [--runs N] [--disks N] [--no-micro] [--tool PATH]
                         [--out DIR] [--worst BYTES ...] [--worst-runs N]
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
CALLS = ("lseek", "read", "pread64", "write", "openat", "close", "newfstatat", "faccessat2",
         "fchmod", "fcntl", "getpid", "linkat", "rename")
PROGRAMS = ("tool", "floor", "named", "inplace")
NAMES = {"tool": "tolvcut", "floor": "floor", "named": "named floor", "inplace": "in-place floor"}
# The ratios of wall time shown: the tool to each floor, then each floor to
# the one with less of a guarantee (what that guarantee costs).
RATIOS = (("tool", "floor", "tolvcut / floor (the target)"),
          ("tool", "named", "tolvcut / named floor"),
          ("tool", "inplace", "tolvcut / in-place floor"),
          ("floor", "named", "floor / named (no name until complete)"),
          ("named", "inplace", "named / in-place (the earlier file kept)"),
          ("floor", "inplace", "floor / in-place (both guarantees)"))
# The targets: tolvcut's median wall time at most this many times the floor's
# in both folders, and at most this many system calls a file beyond its.
TARGET_RATIO = 1.03
TARGET_CALLS_A_FILE = 1.0
# Other helpers share the machine: the build takes a few of its cores.
BUILD_JOBS = 4


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build():
    run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
         "-DTOLVCUT_BENCHMARKS=ON", "-DBUILD_TESTING=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", BUILD, "-j", str(BUILD_JOBS)],
        stdout=subprocess.DEVNULL)


def timed(command, folder, stdout=subprocess.DEVNULL):
    """Wall, user and system seconds of one run of `command` in `folder`."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=folder, stdout=stdout)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed with status %d" % (" ".join(command), process.returncode))
    return wall, usage.ru_utime, usage.ru_stime


def syscalls(command, folder):
    """The counts of strace -c -f for one run, by call, and their total."""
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


def reads(command, folder, image):
    """The bytes one run reads from `image`, and in how many calls; the same
    for every file it reads (the program itself and its libraries among them)."""
    report = os.path.join(WORK, "reads.txt")
    subprocess.run(["strace", "-f", "-y", "-e", "trace=read,pread64,readv,preadv",
                    "-o", report] + command, cwd=folder, check=True, stdout=subprocess.DEVNULL)
    result = {"image": [0, 0], "all": [0, 0]}
    target = os.path.realpath(image)
    with open(report) as lines:
        for line in lines:
            call = re.search(r"\w+\(\d+<([^>]*)>.*\)\s+=\s+(-?\d+)", line)
            if call is None:
                continue
            got = max(int(call.group(2)), 0)
            for key in ("all",) + (("image",) if call.group(1) == target else ()):
                result[key][0] += got
                result[key][1] += 1
    return result


def shared_objects(program):
    """The shared objects the dynamic loader maps for `program` (ldd's lines)."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


OUTPUT = WORK  # where the programs write their files (--out)


def fresh_folder(name):
    folder = os.path.join(OUTPUT, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def empty(folder):
    for entry in os.scandir(folder):
        os.unlink(entry.path)


def same_output(label, folders, outputs):
    """Exits unless all programs wrote the same files and the same standard output."""
    names = sorted(os.listdir(folders["tool"]))
    for other in PROGRAMS[1:]:
        if names != sorted(os.listdir(folders[other])):
            sys.exit("%s: the tool and %s wrote different files" % (label, other))
        for name in names:
            with open(os.path.join(folders["tool"], name), "rb") as a, \
                    open(os.path.join(folders[other], name), "rb") as b:
                if a.read() != b.read():
                    sys.exit("%s: %s differs between the tool and %s" % (label, name, other))
        with open(outputs["tool"], "rb") as a, open(outputs[other], "rb") as b:
            if a.read() != b.read():
                sys.exit("%s: the standard output differs between the tool and %s" % (label, other))


def quartiles(values):
    return statistics.quantiles(values, n=4) if len(values) > 1 else [values[0]] * 3


def compare(label, tool_program, image, manifest, runs, emptied):
    """Runs the three programs in turn `runs` times, in folders that hold the
    files already or (`emptied`) that are emptied before every run."""
    floor = os.path.join(BUILD, "bench", "floor")
    commands = {"tool": [tool_program, image],
                "floor": [floor, image, manifest],
                "named": [floor, "--named", image, manifest],
                "inplace": [floor, "--in-place", image, manifest]}
    mode = "empty" if emptied else "full"
    folders = {name: fresh_folder("%s-%s-%s" % (label, mode, name)) for name in commands}
    outputs = {name: os.path.join(WORK, "%s-%s.out" % (label, name)) for name in commands}
    # One untimed run each warms the page cache, creates the files and keeps
    # the standard output for the comparison.
    for name in commands:
        with open(outputs[name], "wb") as out:
            timed(commands[name], folders[name], stdout=out)
    same_output(label, folders, outputs)
    with open(outputs["tool"], "rb") as out:
        files = out.read().count(b"cutting ... ")
    times = {name: [] for name in commands}
    for i in range(runs):
        # The order turns from run to run, so that none of them always
        # follows the same one.
        turn = i % len(PROGRAMS)
        for name in PROGRAMS[turn:] + PROGRAMS[:turn]:
            if emptied:
                empty(folders[name])
            times[name].append(timed(commands[name], folders[name]))
    ratios = {(a, b): [x[0] / y[0] for x, y in zip(times[a], times[b])] for a, b, _ in RATIOS}
    # The kernel charges user and system time by the clock tick, so that one
    # run's figures are coarse: their means over the runs are taken instead.
    cpu = {name: sum(t[1] + t[2] for t in times[name]) for name in commands}
    result = {"files": files, "ratios": {k: (statistics.median(v), quartiles(v))
                                         for k, v in ratios.items()},
              "cpu_ratio": cpu["tool"] / max(cpu["floor"], 1e-9)}
    for name in commands:
        walls = [t[0] for t in times[name]]
        result[name] = {"wall": statistics.median(walls), "quartiles": quartiles(walls),
                        "user": statistics.mean(t[1] for t in times[name]),
                        "sys": statistics.mean(t[2] for t in times[name])}
        if emptied:
            empty(folders[name])
        result[name]["calls"] = syscalls(commands[name], folders[name])
        if emptied:
            empty(folders[name])
        result[name]["reads"] = reads(commands[name], folders[name], image)
        result[name]["objects"] = shared_objects(commands[name][0])
    return result


def worst_case(tool_program, size, runs):
    """Times the tool on the worst-case image of `size` bytes: the median wall
    time, its range, the mean user and system times, and the record headers
    the generator says the tool reads there."""
    image = os.path.join(WORK, "worst%d.d88" % size)
    made = subprocess.run([os.path.join(BUILD, "bench", "makeworstcase"), str(size), image],
                          check=True, capture_output=True, text=True).stdout
    headers = int(re.search(r"(\d+) record headers", made).group(1))
    folder = fresh_folder("worst%d" % size)
    times = [timed([tool_program, image], folder) for _ in range(runs)]
    return {"wall": statistics.median(t[0] for t in times),
            "range": (min(t[0] for t in times), max(t[0] for t in times)),
            "user": statistics.mean(t[1] for t in times),
            "system": statistics.mean(t[2] for t in times),
            "headers": headers}


def ms(seconds):
    return "%.2f" % (seconds * 1e3)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--disks", type=int, default=64)
    parser.add_argument("--no-micro", action="store_true")
    parser.add_argument("--tool", help="the tolvcut to time (default: the one built)")
    parser.add_argument("--worst", type=int, action="append", default=[], metavar="BYTES")
    parser.add_argument("--worst-runs", type=int, default=3)
    parser.add_argument("--out", help="the folder the programs write their files into"
                        " (default build-bench/work; a tmpfs folder leaves out most of what"
                        " creating files costs)")
    options = parser.parse_args()
    global OUTPUT
    if options.out:
        OUTPUT = os.path.abspath(options.out)

    build()
    os.makedirs(WORK, exist_ok=True)
    tool_program = os.path.abspath(options.tool) if options.tool else os.path.join(BUILD, "tolvcut")
    images = []
    sample = os.path.join(WORK, "sample.d88")
    run([os.path.join(BUILD, "makesample"), sample, sample + ".manifest"])
    images.append(("sample", sample))
    large = os.path.join(WORK, "disks%d.d88" % options.disks)
    run([os.path.join(BUILD, "bench", "makebenchimage"), str(options.disks), large, large + ".manifest"])
    images.append(("%d disks" % options.disks, large))

    print("tolvcut: %s" % tool_program)
    print("%d cores, load average %.2f %.2f %.2f (the programs share the machine with whatever"
          " else runs); %d runs of each program, taken in turn; wall times are medians"
          " [quartiles], user and system times means; a ratio is the median [quartiles] of the"
          " run-by-run ratios of wall time, cpu that of the mean user + system times" % (
              (os.cpu_count() or 0,) + os.getloadavg() + (options.runs,)))
    shared = {}
    targets = []
    for label, image in images:
        for emptied in (False, True):
            r = compare(label.replace(" ", ""), tool_program, image, image + ".manifest",
                        options.runs, emptied)
            folder = "emptied before every run" if emptied else "that already holds the files"
            print()
            print("%s (%.1f MB, %d files), into a folder %s:" % (
                label, os.path.getsize(image) / 1e6, r["files"], folder))
            for name in PROGRAMS:
                p = r[name]
                q = p["quartiles"]
                image_reads, all_reads = p["reads"]["image"], p["reads"]["all"]
                print("  %-15s wall %7s ms [%s .. %s]  user %6s  sys %6s   %6d calls"
                      "   reads the image: %9d bytes in %5d calls (all files: %d in %d)" % (
                          NAMES[name], ms(p["wall"]), ms(q[0]), ms(q[2]), ms(p["user"]),
                          ms(p["sys"]), p["calls"].get("total", 0), image_reads[0],
                          image_reads[1], all_reads[0], all_reads[1]))
            for a, b, title in RATIOS:
                median, q = r["ratios"][(a, b)]
                print("  %-50s %.3f [%.3f .. %.3f]" % (title, median, q[0], q[2]))
            print("  %-50s %.3f" % ("cpu, tolvcut / floor", r["cpu_ratio"]))
            print("  system calls, " + " / ".join(NAMES[n] for n in PROGRAMS) + ": " + "  ".join(
                "%s %s" % (c, "/".join(str(r[n]["calls"].get(c, 0)) for n in PROGRAMS))
                for c in CALLS if any(r[n]["calls"].get(c, 0) for n in PROGRAMS)))
            tool_calls, floor_calls = r["tool"]["calls"], r["floor"]["calls"]
            beyond = tool_calls["total"] - floor_calls["total"]
            by_kind = {c: tool_calls.get(c, 0) - floor_calls.get(c, 0)
                       for c in sorted(set(tool_calls) | set(floor_calls)) if c != "total"}
            print("  tolvcut's system calls beyond the floor's: %+d, %+.2f a file (%s);"
                  " its bytes read from the image: %.3f x the floor's" % (
                      beyond, beyond / max(r["files"], 1),
                      ", ".join("%s %+d" % (c, d) for c, d in
                                sorted(by_kind.items(), key=lambda item: -abs(item[1])) if d),
                      r["tool"]["reads"]["image"][0] / max(r["floor"]["reads"]["image"][0], 1)))
            shared = {"tolvcut": r["tool"]["objects"], "floor": r["floor"]["objects"]}
            if image == large:
                targets.append((folder, r["ratios"][("tool", "floor")], beyond / max(r["files"], 1)))
    print()
    for name, objects in shared.items():
        print("shared objects of %s: %d (%s)" % (name, len(objects), ", ".join(objects)))
    print()
    print("targets on %s: tolvcut at most %.2f x the floor's wall time, at most %+.0f system"
          " call a file beyond its" % (images[-1][0], TARGET_RATIO, TARGET_CALLS_A_FILE))
    for folder, (median, q), calls in targets:
        print("  into a folder %s: %.3f [%.3f .. %.3f] x (%s), %+.2f calls a file (%s)" % (
            folder, median, q[0], q[2], "met" if median <= TARGET_RATIO else "over",
            calls, "met" if calls <= TARGET_CALLS_A_FILE else "over"))
    print("load average at the end: %.2f %.2f %.2f" % os.getloadavg())

    for size in options.worst:
        w = worst_case(tool_program, size, options.worst_runs)
        print("worst case, %.1f MB: %d record headers read, wall %.2f s (%.2f .. %.2f),"
              " user %.2f s, system %.2f s (%d runs: median wall, mean user and system),"
              " %.1f ns a header" % (size / 1e6, w["headers"], w["wall"], w["range"][0],
                                     w["range"][1], w["user"], w["system"], options.worst_runs,
                                     w["wall"] / w["headers"] * 1e9))

    if not options.no_micro:
        sys.stdout.flush()
        run([os.path.join(BUILD, "bench", "reader_bench"), "--benchmark_min_time=0.2"], cwd=WORK)


if __name__ == "__main__":
    main()
