/*
 * Checks how a run of sectors is read from a disk image: which sectors it visits, where it stops
 * and how many failed records it counts. A test builds a disk layout in memory, damages it if need
 * be, and has the fixture write it to a scratch file and open it. The run then copies into a
 * buffer of filler bytes, and the sector contents show which slot and R each piece came from. The
 * last test steps addresses alone, without copying.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>

#include "image/d88image.h"
#include "tests/scratchdir.h"
#include "tools/d88writer.h"

using namespace d88;

namespace {

// Sector R of slot t holds 256 bytes of the value t * 16 + R (mod 256), so
// every byte of a run tells where it came from.
std::uint8_t mark(int slot, int r) {
    // Slot 1, R 3 gives 19. R 16 gives the same value as R 0 of the next slot: mark(0, 16) and
    // mark(1, 0) are both 16.
    return static_cast<std::uint8_t>(slot * 16 + r);
}

// Fills slots 0 to `slots` - 1 with sectors of N 1, the size code that 256 bytes call for.
DiskLayout formattedDisk(int slots, int sectors = 16) {
    DiskLayout disk;
    for (int slot = 0; slot < slots; ++slot) {
        disk.tracks[slot] =
            formattedTrack(slot, sectors, 1, [slot](int r) { return Bytes(256, mark(slot, r)); });
    }
    return disk;
}

class SectorRunTest : public testing::Test {
protected:
    // Sets the range to 1 to 16 on every call, so a test that wants another range must set it
    // after this. A failed ASSERT leaves only this helper, not the test that called it.
    void use(const DiskLayout& disk) {
        ASSERT_TRUE(reader.open(scratch.write("run.d88", writeDisk(disk)).c_str()));
        ASSERT_TRUE(reader.selectDisk(0));
        reader.setSectorRange(1, 16);
    }

    std::int32_t run(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                     std::int32_t total) {
        // 0xEE is the filler that shows where copying stopped. The slots whose bytes are compared
        // give marks well below it, and 8192 is more than the largest total asked for, 4608.
        buffer.assign(8192, 0xEE);
        return reader.readRun(track, c, h, r, 1, buffer.data(), total);
    }

    // The slot and R of the sector that the run copied into piece `k`.
    std::pair<int, int> pieceOrigin(std::size_t k) const {
        // Undoes mark() for R 1 to 15 only; a piece from R 16 would come out as R 0 of the next
        // slot.
        const int value = buffer[k * 256];
        return {value / 16, value % 16};
    }

    ScratchDir scratch;
    D88Image reader;
    Bytes buffer;
};

TEST_F(SectorRunTest, ReadsConsecutiveSectorsOfOneTrack) {
    use(formattedDisk(2));
    // Six pieces of 256 bytes, R 2 to 7. The first and last byte of each are compared, then the
    // filler right after them.
    ASSERT_EQ(run(0, 0, 0, 2, 1536), 1536);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(buffer[k * 256], mark(0, 2 + static_cast<int>(k)));
        EXPECT_EQ(buffer[k * 256 + 255], mark(0, 2 + static_cast<int>(k)));
    }
    EXPECT_EQ(buffer[1536], 0xEE);
}

TEST_F(SectorRunTest, AWholeTrackStopsAtItsEnd) {
    use(formattedDisk(2));
    // The total is used up exactly at R 16, so nothing of slot 1 may be copied although it is
    // there.
    ASSERT_EQ(run(0, 0, 0, 1, 4096), 4096);
    EXPECT_EQ(buffer[4095], mark(0, 16));
    EXPECT_EQ(buffer[4096], 0xEE);
}

TEST_F(SectorRunTest, StepsToTheOtherHeadThenTheNextCylinder) {
    use(formattedDisk(4));
    ASSERT_EQ(run(0, 0, 0, 16, 512), 512);
    EXPECT_EQ(buffer[0], mark(0, 16));
    EXPECT_EQ(buffer[256], mark(1, 1));  // slot 1 is C 0, H 1

    ASSERT_EQ(run(1, 0, 1, 16, 768), 768);
    EXPECT_EQ(buffer[0], mark(1, 16));
    EXPECT_EQ(buffer[256], mark(2, 1));  // slot 2 is C 1, H 0
    EXPECT_EQ(buffer[512], mark(2, 2));
}

TEST_F(SectorRunTest, CutsTheLastPieceToTheTotal) {
    use(formattedDisk(1));
    // 300 is one whole piece and 44 bytes of the second.
    ASSERT_EQ(run(0, 0, 0, 1, 300), 300);
    EXPECT_EQ(buffer[256], mark(0, 2));
    EXPECT_EQ(buffer[299], mark(0, 2));
    EXPECT_EQ(buffer[300], 0xEE);
}

TEST_F(SectorRunTest, EndsEarlyWithTheWholePiecesBeforeAFault) {
    struct EarlyEnd {
        const char* what;
        std::function<void(DiskLayout&)> damage;
        std::int32_t track, c, h, r, total, expected;
    };
    // `expected` counts whole pieces only: the sector of 255 bytes adds nothing, so that run
    // returns the 256 before it. Slot 163 is the last of the table, so a run from its R 16 has no
    // track to step to.
    const EarlyEnd cases[] = {
        {"missing third sector", [](DiskLayout& d) { d.tracks[0].erase(d.tracks[0].begin() + 2); },
         0, 0, 0, 1, 1024, 512},
        {"sector shorter than the piece", [](DiskLayout& d) { d.tracks[0][1].data.resize(255); }, 0,
         0, 0, 1, 1024, 256},
        {"absent next track", [](DiskLayout& d) { d.tracks.erase(1); }, 0, 0, 0, 15, 1024, 512},
        {"end of the track table", [](DiskLayout&) {}, 163, 81, 1, 16, 1024, 256},
        {"a run that starts above the last sector counts up until one is missing",
         [](DiskLayout& d) {
             // R 17 lies above the range, so the run looks for R 18 next instead of going on to
             // slot 1, and ends after one piece.
             d.tracks[0].push_back(d.tracks[0].back());
             d.tracks[0].back().r = 17;
         },
         0, 0, 0, 17, 1024, 256},
        {"total of 0", [](DiskLayout&) {}, 0, 0, 0, 1, 0, 0},
        {"negative total", [](DiskLayout&) {}, 0, 0, 0, 1, -256, 0},
    };
    for (const EarlyEnd& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk = formattedDisk(2);
        // Slot 163 is C 81, H 1 (81 * 2 + 1). It is added before the damage, and the layout is
        // built anew for each case so that no damage carries over.
        disk.tracks[163] =
            formattedTrack(163, 16, 1, [](int r) { return Bytes(256, mark(163, r)); });
        c.damage(disk);
        use(disk);
        EXPECT_EQ(run(c.track, c.c, c.h, c.r, c.total), c.expected);
    }
}

TEST_F(SectorRunTest, CountsTheRecordsOfFailedReadsItCopies) {
    struct Counted {
        const char* what;
        std::function<void(DiskLayout&)> change;
        std::int32_t r, total, from, expectedBytes, expectedFailed;
    };
    const Counted cases[] = {
        {"none", [](DiskLayout&) {}, 1, 1024, 0, 1024, 0},
        {"a data CRC error", [](DiskLayout& d) { d.tracks[0][1].status = 0xB0; }, 1, 1024, 0, 1024,
         1},
        {"each failed record once, a deleted-data mark not at all",
         [](DiskLayout& d) {
             // Three of these count: R 1 by its status, R 3 by its size, and R 1 of slot 1, which
             // the total reaches with its last 512 bytes. The 300 bytes of R 3 still fill a piece,
             // so the run goes on.
             d.tracks[0][0].status = 0xA0;
             d.tracks[0][2].data.resize(300);  // more than N says
             d.tracks[0][3].status = 0x10;
             d.tracks[0][3].deletedMark = 0x10;
             d.tracks[1][0].status = 0x20;  // the next slot
         },
         1, 4096 + 512, 0, 4096 + 512, 3},
        {"a piece cut to the total still holds bytes of its record",
         [](DiskLayout& d) { d.tracks[0][1].status = 0xB0; }, 1, 300, 0, 300, 1},
        {"a record the run does not reach", [](DiskLayout& d) { d.tracks[0][4].status = 0xB0; }, 1,
         1024, 0, 1024, 0},
        {"a record wholly before `from`", [](DiskLayout& d) { d.tracks[0][0].status = 0xB0; }, 1,
         1024, 256, 1024, 0},
        {"a record with bytes past `from`", [](DiskLayout& d) { d.tracks[0][0].status = 0xB0; }, 1,
         1024, 255, 1024, 1},
        {"a short record ends the run, and its bytes are not the run's",
         [](DiskLayout& d) {
             // 200 bytes do not fill a piece, so the run ends at 256 and the failed status is not
             // counted.
             d.tracks[0][1].data.resize(200);
             d.tracks[0][1].status = 0xB0;
         },
         1, 1024, 0, 256, 0},
    };
    for (const Counted& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk = formattedDisk(2);
        c.change(disk);
        use(disk);
        const std::int32_t plain = run(0, 0, 0, c.r, c.total);
        // Kept whole, filler included, so that the later comparison also finds a byte written past
        // the run's end.
        const Bytes plainBytes = buffer;
        buffer.assign(8192, 0xEE);
        RunReads reads;
        // An offset into the run's bytes, set before the call. The first record covers 0 to 255,
        // so 256 leaves it out and 255 still counts it for its last byte.
        reads.from = c.from;
        EXPECT_EQ(reader.readRun(0, 0, 0, c.r, 1, buffer.data(), c.total, reads), c.expectedBytes);
        EXPECT_EQ(reads.failed, c.expectedFailed);
        // Counting changes nothing of what the run copies.
        EXPECT_EQ(plain, c.expectedBytes);
        EXPECT_EQ(buffer, plainBytes);
    }
}

TEST_F(SectorRunTest, FollowsTheSectorRange) {
    use(formattedDisk(2, 8));
    // After use(), which has set 16 as the last sector; with that, the run would look for R 9 on a
    // track of 8.
    reader.setSectorRange(1, 8);
    ASSERT_EQ(run(0, 0, 0, 7, 768), 768);
    EXPECT_EQ(pieceOrigin(1), std::make_pair(0, 8));
    EXPECT_EQ(pieceOrigin(2), std::make_pair(1, 1));

    // The next track starts at the first sector number, not at 1.
    reader.setSectorRange(3, 8);
    ASSERT_EQ(run(0, 0, 0, 7, 1024), 1024);
    EXPECT_EQ(pieceOrigin(1), std::make_pair(0, 8));
    EXPECT_EQ(pieceOrigin(2), std::make_pair(1, 3));
    EXPECT_EQ(pieceOrigin(3), std::make_pair(1, 4));
}

TEST_F(SectorRunTest, RefusesSizeCodesWithoutAPositivePieceSize) {
    use(formattedDisk(1));
    // 128 << 24 is 2147483648, one more than a 32-bit signed size can hold, so 24 is the first
    // code too large.
    for (std::int32_t n : {-1, 24, 255}) {
        buffer.assign(256, 0);
        EXPECT_EQ(reader.readRun(0, 0, 0, 1, n, buffer.data(), 256), 0) << n;
    }
}

TEST_F(SectorRunTest, NextRunAddressStepsAsTheRunDoes) {
    use(formattedDisk(1));
    reader.setSectorRange(1, 16);
    struct Step {
        SectorAddress from;
        SectorAddress to;
    };
    // The disk holds only slot 0, yet addresses in slots 1 and 2 are expected: the step works from
    // the sector range and does not ask whether the track exists. N is carried along unchanged.
    const Step steps[] = {
        {{0, 0, 0, 2, 1}, {0, 0, 0, 3, 1}},
        {{0, 0, 0, 16, 1}, {1, 0, 1, 1, 1}},
        {{1, 0, 1, 16, 1}, {2, 1, 0, 1, 1}},
        {{5, 2, 1, 17, 3}, {5, 2, 1, 18, 3}},  // above the last: counts on
    };
    for (const Step& step : steps) {
        SectorAddress at = step.from;
        ASSERT_TRUE(reader.nextRunAddress(at));
        EXPECT_EQ(std::make_tuple(at.track, at.c, at.h, at.r, at.n),
                  std::make_tuple(step.to.track, step.to.c, step.to.h, step.to.r, step.to.n));
    }
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    // Each address has the field that the step would raise, R, track or C, already at the largest
    // value. The step must refuse and leave the address as it was, not overflow.
    for (SectorAddress edge :
         {SectorAddress{0, 0, 0, Largest, 1}, SectorAddress{Largest, 0, 0, 16, 1},
          SectorAddress{1, Largest, 1, 16, 1}}) {
        const SectorAddress before = edge;
        EXPECT_FALSE(reader.nextRunAddress(edge));
        EXPECT_EQ(std::make_tuple(edge.track, edge.c, edge.r),
                  std::make_tuple(before.track, before.c, before.r));
    }
}

}  // namespace
