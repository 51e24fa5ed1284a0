/*
 * Turns an image into disk reports plus the state that builds up across them. Constructing the
 * inspector walks the chain and judges the format; nextDisk, called while moreDisks holds,
 * inspects one disk and feeds the folder state and problem list; finish adds the chain's own
 * problems. inspectWhole runs that sequence into one report.
 */
#include "inspection/inspection.h"

#include <utility>

#include "inspection/folderstate.h"
#include "inspection/looksliked88.h"
#include "inspection/memorybytes.h"

namespace d88info {

// Members initialise in declaration order, so window_ is ready before the chain is walked through
// it.
ImageInspector::ImageInspector(const std::string& file, FileBytes& bytes, bool listSectors,
                               std::size_t windowSize, RecordWalk walk)
    : window_(bytes, windowSize),
      chain_(walkDiskChain(window_)),
      disks_(window_, reader_, listSectors, walk),
      summary_{file, chain_.size, chain_.diskCount, false} {
    // The reader's directory is read from the headers the walk kept.
    reader_.openSource(window_);
    summary_.looksLikeD88 = looksLikeD88(window_, chain_, reader_);
}

DiskReport ImageInspector::nextDisk() {
    DiskReport disk = disks_.inspect(static_cast<std::int32_t>(next_), nextOffset_, problems_);
    // A disk whose read failed is not the disk's: tolvcut's run, reading
    // the same file, stops there too.
    if (failed()) {
        stopAt(folder_, disk.index);
    } else {
        addDisk(folder_, disk);
    }
    ++next_;
    // The size field, not the bytes present, leads to the next disk: from offset 0, a size field
    // of 1000 gives 1000.
    nextOffset_ += disk.sizeField;
    return disk;
}

void ImageInspector::skipTo(std::size_t index) {
    nextOffset_ = diskOffset(window_, index);
    next_ = index;
    skipped_ = true;
}

void ImageInspector::finish() {
    noteChainProblems(chain_, problems_);
}

ImageReport inspectWhole(const std::string& file, FileBytes& bytes, bool listSectors,
                         std::size_t windowSize, RecordWalk walk) {
    ImageInspector inspector(file, bytes, listSectors, windowSize, walk);
    ImageReport report;
    report.file = file;
    report.size = inspector.summary().size;
    report.diskCount = inspector.summary().diskCount;
    report.looksLikeD88 = inspector.summary().looksLikeD88;
    report.disks.reserve(report.diskCount);
    while (inspector.moreDisks()) {
        // A disk whose read failed is still appended; moreDisks then ends the loop.
        report.disks.push_back(inspector.nextDisk());
    }
    inspector.finish();
    // Not null here: folder() is null only after skipTo, which this function does not call.
    report.folder = *inspector.folder();
    report.problems = inspector.problems();
    return report;
}

ImageReport inspectImage(const std::string& file, const std::uint8_t* bytes, std::size_t size,
                         bool listSectors, RecordWalk walk) {
    MemoryBytes memory(bytes, size);
    return inspectWhole(file, memory, listSectors, WindowSize, walk);
}

}  // namespace d88info
