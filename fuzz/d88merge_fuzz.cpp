// libFuzzer target for d88merge: one input is two dumps of "the same" disks,
// its first four bytes (little-endian) saying where the first ends, so that
// the fuzzer can grow and shrink each dump on its own. The two are merged in
// memory as d88merge merges files, and the merged image, where there is one,
// is inspected by d88info and its report made. Whatever the inputs hold,
// the merged image's disks lie back to back, each size field leading to the
// next disk and the last to the end.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "d88info/textreport.h"
#include "d88merge/imagemerge.h"
#include "d88merge/mergetext.h"
#include "image/d88layout.h"
#include "image/littleendian.h"
#include "inspection/inspection.h"

namespace {

// The bytes before the dumps that say how long the first one is.
constexpr std::size_t SplitFieldSize = 4;

// Whether the disks' size fields chain from the image's start exactly to its
// end, as they do in an image written back to back.
bool disksChainToTheEnd(const std::vector<std::uint8_t>& image) {
    std::size_t at = 0;
    while (at < image.size()) {
        if (image.size() - at < static_cast<std::size_t>(d88::DiskHeaderSize)) {
            return false;
        }
        const std::uint32_t diskSize = d88::readLE32(image.data() + at + d88::DiskSizeOffset);
        if (diskSize < static_cast<std::uint32_t>(d88::DiskHeaderSize) ||
            diskSize > image.size() - at) {
            return false;
        }
        at += diskSize;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < SplitFieldSize) {
        return 0;
    }
    const std::size_t rest = size - SplitFieldSize;
    const std::size_t split = d88::readLE32(data) % (rest + 1);
    const std::uint8_t* dumps = data + SplitFieldSize;
    const std::vector<std::vector<std::uint8_t>> inputs = {
        std::vector<std::uint8_t>(dumps, dumps + split),
        std::vector<std::uint8_t>(dumps + split, dumps + rest)};
    std::vector<std::uint8_t> merged;
    d88merge::MergeReport report;
    std::string error;
    if (!d88merge::mergeImageBytes(inputs, merged, report, error)) {
        return 0;
    }
    if (!disksChainToTheEnd(merged)) {
        std::abort();  // the merge wrote an image whose disks do not lie back to back
    }
    (void)d88merge::renderMergeText(report);
    const d88info::ImageReport inspection =
        d88info::inspectImage("merged.d88", merged.data(), merged.size(), true);
    (void)d88info::renderText(inspection, d88info::TextDetail{true, true});
    return 0;
}
