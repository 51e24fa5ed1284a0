"""What the timing scripts of d88info and d88merge share: their options, the
benchmark's image (and a copy of it with one data byte changed), and the
timing of a program beside its floor, run by run in turn, with the bytes it
reads and its peak memory."""

import argparse
import os
import statistics
import subprocess
import time

import run as benchmark  # the build and the folders of run.py


def arguments(description, runs):
    """The parser of the options --runs (default `runs`) and --disks."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--disks", type=int, default=64)
    return parser


def bench_image(disks):
    """Builds the Release tree and makes the benchmark's image of `disks`
    game disks on full 2D geometry in its work folder; the image's path."""
    benchmark.build()
    os.makedirs(benchmark.WORK, exist_ok=True)
    image = work_file("disks%d.d88" % disks)
    subprocess.run([os.path.join(benchmark.BUILD, "bench", "makebenchimage"), str(disks),
                    image, image + ".manifest"], check=True)
    return image


def work_file(name):
    return os.path.join(benchmark.WORK, name)


def program(name):
    """The path of one of the programs built."""
    return os.path.join(benchmark.BUILD, name)


def changed_copy(image, copy):
    """Writes to `copy` the bytes of `image` with one data byte changed; the
    size of either. The middle of the image is where a disk starts (an even
    number of disks of one size): byte 40 of its first sector's data lies past
    the 688-byte disk header and the 16-byte record header."""
    with open(image, "rb") as f:
        changed = bytearray(f.read())
    changed[len(changed) // 2 + 688 + 16 + 40] ^= 0x01
    with open(copy, "wb") as f:
        f.write(changed)
    return len(changed)


def measured(command):
    """Wall seconds and bytes read of one run of `command`."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    # Waited for without being reaped, so that its /proc entry is still there.
    os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - start
    read = 0
    with open("/proc/%d/io" % child.pid) as io:
        for line in io:
            if line.startswith("rchar:"):
                read = int(line.split()[1])
    child.wait()
    return wall, read


def timed(command):
    """Wall seconds of one run of `command`: a list of arguments, or a line
    for the shell (which may send the output elsewhere)."""
    start = time.perf_counter()
    subprocess.run(command, shell=isinstance(command, str), check=False,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def alternated(command, floor, runs):
    """The wall times of `command` and of `floor` over `runs` runs taken in
    turn, their run-by-run ratios and the most bytes `command` read in a run.
    One untimed run of each first warms the page cache."""
    timed(command)
    timed(floor)
    times, floors, ratios = [], [], []
    read = 0
    for _ in range(runs):
        t, r = measured(command)
        f = timed(floor)
        times.append(t)
        floors.append(f)
        ratios.append(t / f)
        read = max(read, r)
    return times, floors, ratios, read


def spread(values):
    """The median of `values` and their quartiles."""
    return statistics.median(values), statistics.quantiles(values, n=4)


def peak_memory(command):
    """The peak resident bytes of one run of `command`: the maximum resident
    set that getrusage gives for it, through /usr/bin/time, whose child it is
    (a child of this Python process would count the Python it was forked
    from)."""
    report = work_file("time.out")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, check=False,
                   stdout=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1]) * 1024


def mib(size):
    return size / (1 << 20)
