#!/usr/bin/env python3
"""Times tolvcut beside its floor and counts their system calls.

Builds the Release tree build-bench/, makes the images (the README's sample,
and DISKS game disks of title 2 on full 2D geometry), then for each image runs
the tool and the floor program alternately RUNS times, each writing into a
folder of its own. It prints the median wall time and the mean user and
system times of each, the median of the run-by-run ratios of wall time, the
ratio of the mean CPU times (user + system), the system calls of one run of
each by kind (strace -c -f) and the shared objects each loads (ldd). The files
and the standard output of both must be the same, byte for byte. Last come
the reader's micro-benchmarks.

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
CALLS = ("lseek", "read", "write", "openat", "close", "newfstatat", "rename")


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build():
    run(["cmake", "-S", TOP, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
         "-DTOLVCUT_BENCHMARKS=ON", "-DBUILD_TESTING=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", BUILD, "-j", str(min(os.cpu_count() or 2, 8))],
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


def same_output(label, folders, outputs):
    """Exits unless both programs wrote the same files and the same standard output."""
    names = sorted(os.listdir(folders["tool"]))
    if names != sorted(os.listdir(folders["floor"])):
        sys.exit("%s: the tool and the floor wrote different files" % label)
    for name in names:
        with open(os.path.join(folders["tool"], name), "rb") as a, \
                open(os.path.join(folders["floor"], name), "rb") as b:
            if a.read() != b.read():
                sys.exit("%s: %s differs between the tool and the floor" % (label, name))
    with open(outputs["tool"], "rb") as a, open(outputs["floor"], "rb") as b:
        if a.read() != b.read():
            sys.exit("%s: the standard output differs between the tool and the floor" % label)


def compare(label, tool_program, image, manifest, runs):
    commands = {"tool": [tool_program, image],
                "floor": [os.path.join(BUILD, "bench", "floor"), image, manifest]}
    folders = {name: fresh_folder(label + "-" + name) for name in commands}
    outputs = {name: os.path.join(WORK, label + "-" + name + ".out") for name in commands}
    # One untimed run each warms the page cache, creates the files and keeps
    # the standard output for the comparison.
    for name in commands:
        with open(outputs[name], "wb") as out:
            timed(commands[name], folders[name], stdout=out)
    same_output(label, folders, outputs)
    times = {"tool": [], "floor": []}
    wall_ratios = []
    for _ in range(runs):
        t = timed(commands["tool"], folders["tool"])
        f = timed(commands["floor"], folders["floor"])
        times["tool"].append(t)
        times["floor"].append(f)
        wall_ratios.append(t[0] / f[0])
    # The kernel charges user and system time by the clock tick, so that one
    # run's figures are coarse: their means over the runs are taken instead.
    cpu = {name: sum(t[1] + t[2] for t in times[name]) for name in commands}
    result = {"wall_ratio": statistics.median(wall_ratios),
              "wall_ratio_quartiles": statistics.quantiles(wall_ratios, n=4) if runs > 1 else [0, 0, 0],
              "cpu_ratio": cpu["tool"] / max(cpu["floor"], 1e-9)}
    for name in commands:
        result[name] = [statistics.median(t[0] for t in times[name]),
                        statistics.mean(t[1] for t in times[name]),
                        statistics.mean(t[2] for t in times[name])]
        result[name + "_calls"] = syscalls(commands[name], folders[name])
        result[name + "_objects"] = shared_objects(commands[name][0])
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
    print("%-9s %7s  %-21s %-21s %-12s %s" % (
        "", "", "tolvcut ms", "floor ms", "ratio", "system calls, tolvcut / floor"))
    print("%-9s %7s  %6s %6s %6s  %6s %6s %6s  %5s %5s   %s" % (
        "image", "size", "wall", "user", "sys", "wall", "user", "sys", "wall", "cpu",
        "  ".join(CALLS) + "  total"))
    shared = {}
    for label, image in images:
        r = compare(label.replace(" ", ""), tool_program, image, image + ".manifest", options.runs)
        calls = "  ".join("%d/%d" % (r["tool_calls"].get(c, 0), r["floor_calls"].get(c, 0))
                          for c in CALLS + ("total",))
        print("%-9s %6.1fM  %6s %6s %6s  %6s %6s %6s  %5.3f %5.3f   %s" % (
            label, os.path.getsize(image) / 1e6, *map(ms, r["tool"]), *map(ms, r["floor"]),
            r["wall_ratio"], r["cpu_ratio"], calls))
        print("%-9s %7s  wall ratio quartiles %.3f .. %.3f" % (
            "", "", r["wall_ratio_quartiles"][0], r["wall_ratio_quartiles"][2]))
        shared = {"tolvcut": r["tool_objects"], "floor": r["floor_objects"]}
    print("(%d runs each, taken alternately: median wall times, mean user and system times;"
          " the wall ratio is the median of the run-by-run ratios, the cpu ratio that of the"
          " mean user + system times)" % options.runs)
    for name, objects in shared.items():
        print("shared objects of %s: %d (%s)" % (name, len(objects), ", ".join(objects)))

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
