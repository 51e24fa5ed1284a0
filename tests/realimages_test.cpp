// The reader against D88 files made by other tools, with the facts known
// about each of them.

#include <gtest/gtest.h>

#include <filesystem>

#include "image/d88image.h"
#include "tests/scratchdir.h"

using namespace d88;

namespace {

// Checks D88Image against a table of disk images, where a row holds the facts one disk must show.
// A helper compares the disk selected in the reader with its row. Two tests feed it: one opens
// each file alone, the other joins the files into a single image and selects its disks in turn.
struct RealImage {
    const char* file;
    const char* name;
    int sizeCode;
    int sectorsPerTrack;
    int tracks;
};

const RealImage RealImages[] = {
    {"fmtowns-fputest-1232k-tsugaru.d77", "D77_DISK", 3, 8, 154},
    {"fmtowns-tsugaruutil-1232k-writeprotected.d77", "D77_DISK", 3, 8, 154},
    {"x1-hubasic-formatted-2d-d88dmp.d88", "by_github_ORYZAP", 1, 16, 80},  // no zero in 17 bytes
    {"x1-sos-sword-test-2d.d88", "", 1, 16, 80},
};

std::filesystem::path realImage(const char* file) {
    return std::filesystem::path(REAL_IMAGES_DIR) / file;
}

void expectDisk(D88Image& reader, const RealImage& real) {
    EXPECT_STREQ(reader.diskName(), real.name);
    EXPECT_EQ(reader.mediaType(), 0);  // 2D, whatever the geometry says

    Bytes ids(256, 0);
    // The return value counts bytes, four to an ID (C, H, R, N): 8 sectors give 32 and 16 give 64.
    // The buffer has room for 64 IDs.
    ASSERT_EQ(reader.listSectorIds(0, ids.data(), 256), 4 * real.sectorsPerTrack);
    for (int i = 0; i < real.sectorsPerTrack; ++i) {
        const Bytes id(ids.begin() + 4 * i, ids.begin() + 4 * i + 4);
        EXPECT_EQ(id, (Bytes{0, 0, static_cast<std::uint8_t>(i + 1),
                             static_cast<std::uint8_t>(real.sizeCode)}));
    }
    // Last track: C = (tracks - 1) / 2 on head 1.
    const int last = real.tracks - 1;
    // Room for four bytes asks for the first ID only. With 154 tracks the last is 153, so C is 76
    // and H is 1; with 80 it is 79, so C is 39.
    ASSERT_EQ(reader.listSectorIds(last, ids.data(), 4), 4);
    EXPECT_EQ(ids[0], last >> 1);
    EXPECT_EQ(ids[1], last & 1);
    EXPECT_EQ(reader.listSectorIds(real.tracks, ids.data(), 256), 0);

    const std::int32_t sectorSize = 128 << real.sizeCode;
    Bytes sector(static_cast<std::size_t>(sectorSize));
    EXPECT_EQ(reader.readSector(0, 0, 0, 1, real.sizeCode, sector.data(), sectorSize), sectorSize);
    // The same ID with the wrong size code must not match, even though C, H and R do.
    EXPECT_EQ(reader.readSector(0, 0, 0, 1, real.sizeCode == 1 ? 3 : 1, sector.data(), sectorSize),
              0);
}

class RealImageTest : public testing::Test {
protected:
    void SetUp() override {
        // The first file stands for the whole set: if it is there and another is not, the tests
        // still run.
        if (!std::filesystem::exists(realImage(RealImages[0].file))) {
            GTEST_SKIP() << "no real images at " << REAL_IMAGES_DIR;
        }
    }
    D88Image reader;
};

TEST_F(RealImageTest, EachImageAlone) {
    for (const RealImage& real : RealImages) {
        SCOPED_TRACE(real.file);
        ASSERT_TRUE(reader.open(realImage(real.file).string().c_str()));
        ASSERT_EQ(reader.diskCount(), 1);
        ASSERT_TRUE(reader.selectDisk(0));
        expectDisk(reader, real);
    }
}

TEST_F(RealImageTest, AllImagesConcatenated) {
    ScratchDir scratch;
    Bytes all;
    for (const RealImage& real : RealImages) {
        append(all, readFile(realImage(real.file)));
    }
    ASSERT_TRUE(reader.open(scratch.write("all.d88", all).c_str()));
    // This count and the loop's first index follow the number of rows in RealImages, so a new row
    // changes both.
    ASSERT_EQ(reader.diskCount(), 4);
    for (int i = 3; i >= 0; --i) {
        SCOPED_TRACE(RealImages[i].file);
        ASSERT_TRUE(reader.selectDisk(i));
        expectDisk(reader, RealImages[i]);
    }
}

}  // namespace
