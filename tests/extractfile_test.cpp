// extractFile called directly, for the requests the catalogue never makes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "tests/expectedtexts.h"
#include "tests/scratchdir.h"
#include "tolvcut/extraction.h"
#include "tolvcut/programstate.h"
#include "tools/syntheticseries.h"

namespace {

// Calls extractFile in the test's own process and checks its result, the captured streams and the
// bytes of the file OUT. The image is not a member of the fixture but state shared with the
// program: SetUp must open it, select a disk and set the sector range before a request can be
// made. SetUp then enters the scratch folder, because OUT is a relative name. TearDown steps out
// to that folder's parent before the scratch object is destroyed.
class ExtractFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            image.open(scratch.write(".disk.d88", writeDisk(syntheticSeriesDisk(2, 'B'))).c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        image.setSectorRange(1, 16);
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    }
    void TearDown() override {
        image.open(nullptr);
        ASSERT_EQ(chdir(".."), 0);
    }
    ScratchDir scratch;
};

TEST_F(ExtractFileTest, RefusesRequestsOutsideTheTransferBuffer) {
    struct Request {
        std::int32_t skip, length;
    };
    // Each pair breaks one bound: a negative value, a length one byte too large, or a sum one byte
    // too large. The last two would overflow a 32-bit sum, so a check that simply adds skip and
    // length cannot be relied on to refuse them.
    const Request refused[] = {
        {-1, 256},    {0, -1},      {0, TransferBufferSize + 1}, {TransferBufferSize, 1},
        {INT_MAX, 1}, {1, INT_MAX},
    };
    testing::internal::CaptureStdout();
    for (const Request& r : refused) {
        EXPECT_EQ(extractFile("image.d88", "OUT", 4, 2, 0, 1, 1, r.skip, r.length),
                  ExtractResult::Skipped)
            << r.skip << " + " << r.length;
    }
    // The request has to be refused before the announcement is printed and before the output is
    // created.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("OUT")));
}

TEST_F(ExtractFileTest, TakesARequestAsLargeAsTheTransferBuffer) {
    // Slots 9 to 17 hold nine whole tracks in a row; slot 18 ends the run.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The bound itself is allowed, while one byte more is refused in the test above. Slot 9
    // matches the 4 and 1 after it, as 4 * 2 + 1. The run yields 9 * 4096 = 36,864 bytes, fewer
    // than asked, hence the warning.
    EXPECT_EQ(extractFile("image.d88", "OUT", 9, 4, 1, 1, 1, 0, TransferBufferSize),
              ExtractResult::Written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cutting ... OUT\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              expected::shortRun("OUT", TransferBufferSize, 9 * 4096));
    Bytes nineTracks;
    for (int slot = 9; slot <= 17; ++slot) {
        append(nineTracks, syntheticRun(2, 'B', slot, 1, 16));
    }
    EXPECT_EQ(readFile(scratch.file("OUT")), nineTracks);
}

TEST_F(ExtractFileTest, ASkipBeyondTheRunLeavesAnEmptyFile) {
    // Slot 4 holds 4,096 bytes and slot 5 is absent: nothing is left after
    // the 8,192 bytes skipped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(extractFile("image.d88", "OUT", 4, 2, 0, 1, 1, 8192, 256), ExtractResult::Written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cutting ... OUT\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected::shortRun("OUT", 256, 0));
    EXPECT_EQ(readFile(scratch.file("OUT")), Bytes{});
}

TEST_F(ExtractFileTest, SkipDropsTheFirstBytesOfTheRun) {
    testing::internal::CaptureStdout();
    // Records hold 256 bytes, so the skip drops R 1 and the length takes R 2 and R 3.
    EXPECT_EQ(extractFile("image.d88", "OUT", 4, 2, 0, 1, 1, 256, 512), ExtractResult::Written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cutting ... OUT\n");
    EXPECT_EQ(readFile(scratch.file("OUT")), syntheticRun(2, 'B', 4, 2, 2));
}

// A failed read counts where the file holds bytes of its record: not in the
// bytes skipped.
TEST_F(ExtractFileTest, CountsTheFailedReadsOfTheBytesKept) {
    DiskLayout disk = syntheticSeriesDisk(2, 'B');
    disk.tracks[4][0].status = 0xB0;  // R 1
    disk.tracks[4][2].status = 0xB0;  // R 3
    // Replaces the image that SetUp opened, so the disk has to be selected again.
    ASSERT_TRUE(image.open(scratch.write(".damaged.d88", writeDisk(disk)).c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    struct Kept {
        std::int32_t skip, length;
        std::string warning;
    };
    // R 1 covers bytes 0 to 255, R 2 up to 511, R 3 up to 767 and R 4 up to 1023. Skipping 256 and
    // keeping 512 therefore meets only R 3, and skipping 255 and keeping 1 takes just the last
    // byte of R 1, which is enough to count it. The last two cases keep R 2 or R 4 alone, which
    // were read well.
    const Kept cases[] = {
        {0, 1024, expected::failedReads("OUT", 2, "image.d88")},
        {256, 512, expected::failedReads("OUT", 1, "image.d88")},
        {255, 1, expected::failedReads("OUT", 1, "image.d88")},
        {256, 256, ""},
        {768, 256, ""},
    };
    for (const Kept& c : cases) {
        SCOPED_TRACE(std::to_string(c.skip) + " + " + std::to_string(c.length));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(extractFile("image.d88", "OUT", 4, 2, 0, 1, 1, c.skip, c.length),
                  ExtractResult::Written);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "cutting ... OUT\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    }
}

}  // namespace
