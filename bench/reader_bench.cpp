// Micro-benchmarks of the reader alone over one track of 16 sectors of 256
// bytes: single sectors near the start and at the end of the track (each read
// walks the track from its first record), and a whole-track run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "image/d88image.h"
#include "tools/d88writer.h"

using namespace d88;

namespace {

class TrackImage {
public:
    TrackImage() {
        DiskLayout disk;
        disk.tracks[0] = formattedTrack(
            0, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(r)); });
        path_ = "reader_bench.d88";
        if (!saveBytes(path_, writeDisk(disk)) || !reader.open(path_.c_str()) ||
            !reader.selectDisk(0)) {
            std::abort();
        }
    }
    ~TrackImage() {
        reader.close();
        std::remove(path_.c_str());
    }
    D88Image reader;

private:
    std::string path_;
};

void readSectorAt(benchmark::State& state) {
    static TrackImage track;
    const auto r = static_cast<std::int32_t>(state.range(0));
    std::uint8_t sector[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.reader.readSector(0, 0, 0, r, 1, sector, sizeof sector));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(readSectorAt)->Arg(1)->Arg(8)->Arg(16);

void readRunWholeTrack(benchmark::State& state) {
    static TrackImage track;
    track.reader.setSectorRange(1, 16);
    static std::uint8_t run[4096];
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.reader.readRun(0, 0, 0, 1, 1, run, sizeof run));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(readRunWholeTrack);

}  // namespace

BENCHMARK_MAIN();
