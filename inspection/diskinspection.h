#pragma once
// The inspection of one disk of an image: its header, its tracks and their
// records, the problems found on the way, and tolvcut's verdict on it. The
// disk's bytes come through the window, which then holds that disk; the
// report is the disk's alone, for the caller to render and let go before
// the next.

#include <cstdint>
#include <memory>
#include <vector>

#include "image/d88image.h"
#include "inspection/imagewindow.h"
#include "inspection/report.h"

namespace d88info {

// The most problems the inspection of a file keeps, the last of them
// too-many-problems: every one is kept to the end of the report, and a
// file of tracks of thousands of damaged records would hold more than
// the memory the programs allow themselves. Chosen well above what any
// dump holds: a disk of 164 tracks of 26 records, each with three problems,
// has 12,792.
constexpr std::size_t MaxProblems = 16384;

// The most records the inspection of one disk walks, its tracks' listings
// together, before it lists no later slot (too-many-records-walked): a
// table whose 164 slots each start one record before the last's in a
// track of 65,535 records would else walk, and with --sectors keep, slots
// x records of it. Chosen far above what any disk holds (164 tracks of 26
// records are 4,264; of 256, 41,984), and low enough that the records a
// report keeps stay within the memory the programs allow themselves.
constexpr std::int64_t MaxRecordsWalked = 131'072;

// Whether the inspection of a disk stops at MaxRecordsWalked. d88info's
// report does, and says so; a comparison and a merge, which need every
// track of both sides, walk them all.
enum class RecordWalk { Bounded, Whole };

class DiskInspector {
public:
    // Inspects disks of the file `window` reads, through `reader`, which is
    // open on the window. `listSectors` keeps every sector in the report: the
    // records of each track, and the sectors each file tolvcut would cut is
    // read from. The tracks' summaries and every problem are there either way.
    DiskInspector(ImageWindow& window, d88::D88Image& reader, bool listSectors,
                  RecordWalk walk = RecordWalk::Whole);
    ~DiskInspector();
    DiskInspector(const DiskInspector&) = delete;
    DiskInspector& operator=(const DiskInspector&) = delete;

    // The disk `index` of the chain, whose header lies at `offset`; its
    // problems are added to `problems`. Where a read of the file fails (the
    // window tells) the report is not the disk's.
    DiskReport inspect(std::int32_t index, std::int64_t offset, std::vector<Problem>& problems);

    // From the next disk on, adds no problem to `problems`, for a caller
    // that reports none: each disk's are counted from zero and let go, so
    // that the records' damage is kept as far as it would be had the caller
    // let each disk's problems go, without their messages held meanwhile.
    void keepNoProblems();

private:
    class Checks;
    std::unique_ptr<Checks> checks_;
};

}  // namespace d88info
