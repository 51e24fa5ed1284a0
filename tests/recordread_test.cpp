// The rule of a failed read: what a record's status byte, deleted-data mark
// and data size say of how its sector was read when the disk was dumped.

#include "image/recordread.h"

#include <gtest/gtest.h>

using namespace d88;

namespace {

// One row: four inputs and what each check must answer for them. `statusSaysFailed` depends on the
// status alone, while `recordFailed` is true in the rows where the status reports a failure or the
// size does not fit N. `deleted` has no part in it: status 0x10 with the right size is no failure.
struct RecordCase {
    const char* what;
    std::int32_t status;
    std::int32_t deletedMark;
    std::int32_t n;
    std::int32_t dataSize;
    bool statusSaysFailed;
    bool deleted;
    bool sizeFits;
    bool recordFailed;
};

// The size that N calls for is 128 << N: 256 for N 1, 32768 for N 8. N 9 would need 65536, one
// more than 0xFFFF, so no data size fits it. N 255 must come out as a mismatch even against 0,
// which a shift that lost its bits could wrongly match.
const RecordCase RecordCases[] = {
    {"a plain record", 0x00, 0x00, 1, 256, false, false, true, false},
    {"status 0x10 alone: deleted, read well", 0x10, 0x00, 1, 256, false, true, true, false},
    {"the mark byte alone", 0x00, 0x10, 1, 256, false, true, true, false},
    {"mark and status agree", 0x10, 0x10, 1, 256, false, true, true, false},
    {"ID CRC error", 0xA0, 0x00, 1, 256, true, false, true, true},
    {"data CRC error", 0xB0, 0x00, 1, 256, true, false, true, true},
    {"no address mark", 0xE0, 0x00, 1, 256, true, false, true, true},
    {"no data mark", 0xF0, 0x00, 1, 256, true, false, true, true},
    {"a status no tool names", 0x01, 0x00, 1, 256, true, false, true, true},
    {"a data CRC error on a marked sector", 0xB0, 0x10, 1, 256, true, true, true, true},
    {"N 0, 128 bytes", 0x00, 0x00, 0, 128, false, false, true, false},
    {"N 1 with 128 bytes", 0x00, 0x00, 1, 128, false, false, false, true},
    {"N 1 with 257 bytes", 0x00, 0x00, 1, 257, false, false, false, true},
    {"N 1 with no data", 0x00, 0x00, 1, 0, false, false, false, true},
    {"N 8, the largest a data size holds", 0x00, 0x00, 8, 32768, false, false, true, false},
    {"N 9 with the largest data size", 0x00, 0x00, 9, 0xFFFF, false, false, false, true},
    {"N 255, far past any data size", 0x00, 0x00, 255, 0, false, false, false, true},
    {"a deleted sector whose size mismatches", 0x10, 0x00, 2, 256, false, true, false, true},
};

TEST(RecordRead, StatusMarkAndSizeSayHowTheSectorWasRead) {
    for (const RecordCase& c : RecordCases) {
        SCOPED_TRACE(c.what);
        // Filled by position, so the row's values must stand in the order in which
        // SectorRecordInfo declares its members.
        const SectorRecordInfo record{0,        0,          1, c.n, 16, 0x00, c.deletedMark,
                                      c.status, c.dataSize, 0};
        EXPECT_EQ(readFailed(record.status), c.statusSaysFailed);
        EXPECT_EQ(isDeletedMark(record), c.deleted);
        EXPECT_EQ(dataSizeFitsSizeCode(record.dataSize, record.n), c.sizeFits);
        EXPECT_EQ(recordReadFailed(record), c.recordFailed);
    }
}

}  // namespace
