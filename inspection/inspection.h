#pragma once
// The inspection of one image file, disk by disk: the chain of disks walked
// by their headers first, then each disk inspected through one window over
// the file (imagewindow.h), reported and let go before the next. Only the
// problems and the folder's end state (folderstate.h) are kept to the end,
// where both reports list them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/diskchain.h"
#include "inspection/diskinspection.h"
#include "inspection/filebytes.h"
#include "inspection/imagewindow.h"
#include "inspection/report.h"

namespace d88info {

// The largest image the reader can address: positions are signed 32-bit.
constexpr std::size_t MaxImageSize = static_cast<std::size_t>(d88::MaxImagePosition);

class ImageInspector {
public:
    // Walks the chain of disks of `bytes`, the image file `file`, at once.
    // `listSectors` and `walk` as DiskInspector takes them; the window
    // holds `windowSize` bytes at most.
    ImageInspector(const std::string& file, FileBytes& bytes, bool listSectors,
                   std::size_t windowSize = WindowSize, RecordWalk walk = RecordWalk::Whole);
    ImageInspector(const ImageInspector&) = delete;
    ImageInspector& operator=(const ImageInspector&) = delete;

    const ImageSummary& summary() const { return summary_; }
    const DiskChain& chain() const { return chain_; }

    // Whether a read of the file failed: the report must stop, and failure()
    // says why ("cannot read: ...").
    bool failed() const { return window_.failed(); }
    const std::string& failure() const { return window_.failure(); }

    // Whether a disk of the chain is left to inspect, and the next one, its
    // problems added to problems().
    bool moreDisks() const { return next_ < chain_.diskCount && !failed(); }
    DiskReport nextDisk();

    // The next disk is disk `index` of the chain; those before are passed
    // over, by their headers.
    void skipTo(std::size_t index);

    // After the last disk: the problems of the file as a whole.
    void finish();

    // What the folder holds after tolvcut's run over the disks nextDisk has
    // given so far, stopped at the disk where a read failed; null once
    // skipTo has passed disks over, as the state needs every disk.
    const FolderState* folder() const { return skipped_ ? nullptr : &folder_; }

    const std::vector<Problem>& problems() const { return problems_; }

    // Lets go of the problems found so far, for a caller that needs each
    // disk's alone (a comparison): they are then not kept to the end, and
    // the most kept counts from the next disk.
    void forgetProblems() { std::vector<Problem>().swap(problems_); }

    // Keeps no problem of the disks from the next one on, for a caller that
    // reports none (a merge): as if each disk's were forgotten once it is
    // inspected, without holding them meanwhile (DiskInspector).
    void keepNoProblems() { disks_.keepNoProblems(); }

    // Whether the problems have reached the most the inspection keeps
    // (MaxProblems), the last of them too-many-problems.
    bool problemsFull() const { return problems_.size() >= MaxProblems; }

    // The window and the reader on it, for what reads the current disk again.
    ImageWindow& window() { return window_; }
    d88::D88Image& reader() { return reader_; }

private:
    ImageWindow window_;
    DiskChain chain_;
    d88::D88Image reader_;
    DiskInspector disks_;
    ImageSummary summary_;
    std::vector<Problem> problems_;
    FolderState folder_;
    bool skipped_ = false;
    std::size_t next_ = 0;
    std::int64_t nextOffset_ = 0;
};

// The whole report of `bytes`, the image file `file`, its disks kept, read
// through a window of `windowSize` bytes: for the tests, and tools that want
// every disk at once.
ImageReport inspectWhole(const std::string& file, FileBytes& bytes, bool listSectors,
                         std::size_t windowSize = WindowSize, RecordWalk walk = RecordWalk::Whole);

// The same of the `size` bytes at `bytes`, which the caller holds in memory.
ImageReport inspectImage(const std::string& file, const std::uint8_t* bytes, std::size_t size,
                         bool listSectors, RecordWalk walk = RecordWalk::Whole);

}  // namespace d88info
