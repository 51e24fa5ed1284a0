/*
 * Finds the disks of an image by stepping from byte 0 by each header's size field. walkDiskChain
 * does this once, decides where the chain ends and records the result in a DiskChain; end() and
 * noteChainProblems work from that record without touching the file. diskOffset and diskSpans walk
 * the headers again without the checks that end the chain, so they rely on indices below the
 * diskCount found before.
 */
#include "inspection/diskchain.h"

#include <algorithm>

#include "inspection/asciitext.h"

namespace d88info {

namespace {

// Unsigned like the size field, so the two compare without a sign conversion.
constexpr auto HeaderSize = static_cast<std::uint32_t>(d88::DiskHeaderSize);

std::uint32_t sizeFieldOf(const std::uint8_t* header) {
    return d88::readLE32(header + d88::DiskSizeOffset);
}

}  // namespace

std::int64_t DiskChain::end() const {
    if (diskCount == 0) {
        return 0;
    }
    // A last disk with size field 0 has lastBytesPresent 0, yet its header still belongs to it: at
    // offset 1000 the chain ends at 1000 + DiskHeaderSize.
    return std::min(size,
                    lastOffset + std::max<std::int64_t>(d88::DiskHeaderSize, lastBytesPresent));
}

DiskChain walkDiskChain(ImageWindow& window) {
    DiskChain chain;
    chain.size = window.size();
    chain.reach = window.reach();
    std::int64_t offset = 0;
    while (offset < chain.reach) {
        const std::int64_t left = chain.reach - offset;
        if (left < d88::DiskHeaderSize) {
            chain.trailingAt = offset;
            chain.trailingBytes = left;
            break;
        }
        const std::uint8_t* header = window.header(offset);
        if (header == nullptr) {
            break;  // a read failed: the window says why
        }
        const std::uint32_t sizeField = sizeFieldOf(header);
        // With a size field of 5000 and 3000 bytes left, 3000 are present, and the check below
        // then ends the chain.
        const std::int64_t bytesPresent = std::min<std::int64_t>(sizeField, left);
        // The count does not include this disk yet, so equality holds once, at the disk of index
        // MaxDisks.
        if (chain.diskCount == static_cast<std::size_t>(d88::MaxDisks)) {
            chain.pastDirectoryAt = offset;
        }
        // Counted before its size is judged: a disk that ends the chain is still one of its disks.
        ++chain.diskCount;
        chain.lastOffset = offset;
        chain.lastBytesPresent = bytesPresent;
        // Past this check each step is at least a header long and stays within reach. A size of 0
        // would otherwise read the same header forever.
        if (sizeField < HeaderSize || sizeField > left) {
            break;
        }
        offset += sizeField;
    }
    return chain;
}

std::int64_t diskOffset(ImageWindow& window, std::size_t index) {
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < index; ++k) {
        const std::uint8_t* header = window.header(offset);
        if (header == nullptr) {
            return -1;
        }
        offset += sizeFieldOf(header);
    }
    return offset;
}

// Appends to `spans` without clearing it; after a failed read the spans already found stay there.
bool diskSpans(ImageWindow& window, const DiskChain& chain, std::size_t first, std::size_t count,
               std::vector<DiskSpan>& spans) {
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < first + count; ++k) {
        const std::uint8_t* header = window.header(offset);
        if (header == nullptr) {
            return false;
        }
        const std::uint32_t sizeField = sizeFieldOf(header);
        if (k >= first) {
            spans.push_back(DiskSpan{static_cast<std::int32_t>(k), offset, sizeField,
                                     std::min<std::int64_t>(sizeField, chain.reach - offset)});
        }
        // After the chain's last disk this may point nowhere useful, but the loop ends before
        // reading there.
        offset += sizeField;
    }
    return true;
}

void noteChainProblems(const DiskChain& chain, std::vector<Problem>& problems) {
    const auto note = [&](ProblemCode code, std::optional<std::int64_t> offset,
                          std::string message) {
        problems.push_back(Problem{code, {}, {}, {}, offset, {}, std::move(message)});
    };
    // A file too short for a disk header holds no disk, and so none that
    // bytes could follow: no-disk says it alone.
    if (chain.trailingBytes > 0 && chain.diskCount > 0) {
        note(ProblemCode::TrailingBytes, chain.trailingAt,
             concat(counted(chain.trailingBytes, "byte", "bytes"),
                    " after the last disk, too few for a ", d88::DiskHeaderSize,
                    "-byte disk header"));
    }
    // Offset 0 is a valid position, so -1 marks "none".
    if (chain.pastDirectoryAt >= 0) {
        note(ProblemCode::TooManyDisks, chain.pastDirectoryAt,
             concat(chain.diskCount, " disks; tolvcut reads the first ", d88::MaxDisks));
    }
    if (chain.size > chain.reach) {
        const std::int64_t rest = chain.size - chain.reach;
        note(ProblemCode::BeyondReach, chain.reach,
             concat("the file holds ", chain.size,
                    " bytes, of which D88 positions reach the first ", chain.reach, ": the ", rest,
                    rest == 1 ? " byte after them is" : " bytes after them are", " not read"));
    }
    if (chain.diskCount == 0) {
        note(ProblemCode::NoDisk, std::nullopt,
             chain.reach == 0 ? std::string("the file is empty")
                              : concat("the file's ", counted(chain.reach, "byte", "bytes"),
                                       chain.reach == 1 ? " is" : " are", " fewer than a ",
                                       d88::DiskHeaderSize, "-byte disk header"));
    }
}

}  // namespace d88info
