// The catalogue check's cost: reading mame-data's list of PC-8801 disks, the
// largest list of D88 files, and matching one image's hashes against it,
// as a run of d88info with one --match does (target: at most 100 ms). The
// match alone is timed too, as every further disk of a run pays it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "inspection/cataloguematch.h"
#include "inspection/dumpcatalogue.h"

using namespace d88info;

namespace {

const char* const kList = "/usr/share/games/mame/hash/pc8801_flop.xml";

// The hashes of n88basfe ("N88-BASIC FE (v2.3)"), an entry of that list.
FileHashes knownDump() {
    FileHashes hashes;
    hashes.size = 348848;
    hashes.crc32 = 0xbce87c72;
    const char* const sha1 = "5eb755901415e36d14399b7104bef83c91cbed78";
    for (std::size_t i = 0; i < hashes.sha1.size(); ++i) {
        hashes.sha1[i] =
            static_cast<std::uint8_t>(std::stoul(std::string(sha1 + 2 * i, 2), nullptr, 16));
    }
    return hashes;
}

DumpCatalogue readList() {
    DumpCatalogue catalogue;
    if (const auto error = catalogue.addList(kList)) {
        std::fprintf(stderr, "%s\n", error->message().c_str());
        std::exit(1);
    }
    return catalogue;
}

void readListAndMatchOneImage(benchmark::State& state) {
    const FileHashes hashes = knownDump();
    for (auto _ : state) {
        const DumpCatalogue catalogue = readList();
        const auto matches = match(catalogue, hashes, "n88-basic fe.d88");
        if (matches.size() != 1) {
            state.SkipWithError("n88basfe not found");
        }
        benchmark::DoNotOptimize(matches.data());
    }
}
BENCHMARK(readListAndMatchOneImage)->Unit(benchmark::kMillisecond);

void matchOneImage(benchmark::State& state) {
    static const DumpCatalogue catalogue = readList();
    const FileHashes hashes = knownDump();
    for (auto _ : state) {
        const auto matches = match(catalogue, hashes, "n88-basic fe.d88");
        benchmark::DoNotOptimize(matches.data());
    }
}
BENCHMARK(matchOneImage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
