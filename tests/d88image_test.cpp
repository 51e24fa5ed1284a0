#include "image/d88image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/scratchdir.h"
#include "tools/d88writer.h"

using namespace d88;

namespace {

Bytes filled(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

SectorRecord record(int c, int h, int r, int n, Bytes data) {
    SectorRecord rec;
    rec.c = static_cast<std::uint8_t>(c);
    rec.h = static_cast<std::uint8_t>(h);
    rec.r = static_cast<std::uint8_t>(r);
    rec.n = static_cast<std::uint8_t>(n);
    rec.data = std::move(data);
    return rec;
}

// A disk with track 0 holding R 1 .. `sectors`, 256 bytes each, sector R
// filled with the byte R.
DiskLayout plainDisk(const std::string& name = "DISK", int sectors = 4) {
    DiskLayout disk;
    disk.name = name;
    disk.tracks[0] = formattedTrack(
        0, sectors, 1, [](int r) { return filled(256, static_cast<std::uint8_t>(r)); });
    return disk;
}

class ReaderTest : public testing::Test {
protected:
    // Opens `bytes` as an image file; a failing open fails the test.
    void openImage(const Bytes& bytes) {
        ASSERT_TRUE(reader.open(scratch.write("image.d88", bytes).c_str()));
    }

    // Opens a one-disk image and makes the disk current.
    void selectOnly(const Bytes& bytes) {
        openImage(bytes);
        ASSERT_TRUE(reader.selectDisk(0));
    }

    std::int32_t read(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                      std::int32_t n = 1, std::int32_t capacity = 256) {
        buffer.assign(1024, 0);
        return reader.readSector(track, c, h, r, n, buffer.data(), capacity);
    }

    ScratchDir scratch;
    D88Image reader;
    Bytes buffer;
};

TEST(LittleEndian, ComposesBytesLowFirst) {
    static constexpr std::uint8_t size[] = {0xB0, 0x02, 0x00, 0x00};
    const std::uint8_t word[] = {0x00, 0x01};
    const std::uint8_t high[] = {0x78, 0x56, 0x34, 0xF2};
    EXPECT_EQ(readLE32(size), 688u);
    EXPECT_EQ(readLE16(word), 256u);
    EXPECT_EQ(readLE32(high), 0xF2345678u);
    static_assert(readLE16(size) == 0x02B0, "usable in constant expressions");
}

TEST_F(ReaderTest, StartsWithNoFileAndNothingToRead) {
    EXPECT_EQ(reader.diskCount(), 0);
    EXPECT_EQ(reader.mediaType(), -1);
    EXPECT_STREQ(reader.diskName(), "");
    EXPECT_FALSE(reader.selectDisk(0));
    EXPECT_EQ(read(0, 0, 0, 1), 0);
    EXPECT_EQ(reader.readRun(0, 0, 0, 1, 1, buffer.data(), 256), 0);
    EXPECT_EQ(reader.listSectorIds(0, buffer.data(), 64), 0);
}

TEST_F(ReaderTest, OpenFailsOnlyWhenTheFileCannotBeRead) {
    EXPECT_FALSE(reader.open(scratch.file("missing.d88").c_str()));
    // On Linux a directory opens for reading and only its reads fail.
    EXPECT_FALSE(reader.open(scratch.path().string().c_str()));
    EXPECT_EQ(reader.diskCount(), 0);
    EXPECT_FALSE(reader.selectDisk(0));
    openImage(Bytes{});
    EXPECT_EQ(reader.diskCount(), 0);
}

TEST_F(ReaderTest, NullPathClosesAndSucceeds) {
    openImage(writeDisk(plainDisk()));
    EXPECT_TRUE(reader.open(nullptr));
    EXPECT_EQ(reader.diskCount(), 0);
    EXPECT_FALSE(reader.selectDisk(0));
}

// The directory of disks as the chain of headers builds it.
struct DirectoryCase {
    const char* what;
    std::function<Bytes()> image;
    int disks;
};

Bytes disksInARow(int count) {
    Bytes image;
    for (int i = 0; i < count; ++i) {
        append(image, writeDisk(plainDisk("D" + std::to_string(i), 1)));
    }
    return image;
}

// Three disks; the first one's size is set to `first`, and when the second
// header then still lies in the file, that one's size to `second`.
Bytes withDiskSizes(std::uint32_t first, std::uint32_t second) {
    Bytes image = disksInARow(3);
    putLE32(image, diskSizeField(0), first);
    if (first < image.size()) {
        putLE32(image, diskSizeField(first), second);
    }
    return image;
}

// Where the second disk of disksInARow starts.
std::uint32_t secondDisk() {
    return static_cast<std::uint32_t>(disksInARow(1).size());
}

const DirectoryCase DirectoryCases[] = {
    {"empty file", [] { return Bytes{}; }, 0},
    {"shorter than a header", [] { return Bytes(687, 0); }, 0},
    {"one disk, size equal to the file", [] { return disksInARow(1); }, 1},
    {"trailing bytes shorter than a header",
     [] {
         Bytes b = disksInARow(1);
         append(b, Bytes(687, 0xFF));
         return b;
     },
     1},
    {"trailing bytes as long as a header count as a disk",
     [] {
         Bytes b = disksInARow(1);
         append(b, Bytes(688, 0xFF));
         return b;
     },
     2},
    {"three disks", [] { return disksInARow(3); }, 3},
    {"more than 64 disks", [] { return disksInARow(70); }, 64},
    {"a disk size of 0 counts the first disk 64 times",
     [] {
         Bytes b = disksInARow(2);
         putLE32(b, diskSizeField(0), 0);
         return b;
     },
     64},
    {"a disk size of 0xFFFFFFF0 points out of reach", [] { return withDiskSizes(0xFFFFFFF0u, 0); },
     1},
    {"a disk size of 0xFFFFFFFF points out of reach", [] { return withDiskSizes(0xFFFFFFFFu, 0); },
     1},
    {"a disk size of 0x80000000 points out of reach", [] { return withDiskSizes(0x80000000u, 0); },
     1},
    // The sum wraps to 0 in 32 bits, which would read disk 0 again and again.
    {"sizes whose sum wraps around 2^32",
     [] { return withDiskSizes(secondDisk(), 0u - secondDisk()); }, 2},
    // The sum is 2^31, one past the last position a signed 32-bit value holds.
    {"sizes whose sum reaches 2^31",
     [] { return withDiskSizes(secondDisk(), 0x80000000u - secondDisk()); }, 2},
};

TEST_F(ReaderTest, DirectoryFollowsTheChainOfDiskSizes) {
    for (const DirectoryCase& c : DirectoryCases) {
        SCOPED_TRACE(c.what);
        openImage(c.image());
        EXPECT_EQ(reader.diskCount(), c.disks);
        EXPECT_EQ(reader.selectDisk(c.disks - 1), c.disks > 0);
        EXPECT_FALSE(reader.selectDisk(c.disks));
    }
}

TEST_F(ReaderTest, TellsWhetherDisksFollowAFullDirectory) {
    struct FollowCase {
        const char* what;
        std::function<Bytes()> image;
        bool more;
    };
    const FollowCase cases[] = {
        {"65 disks", [] { return disksInARow(MaxDisks + 1); }, true},
        {"64 disks", [] { return disksInARow(MaxDisks); }, false},
        {"trailing bytes as long as a header after 64 disks",
         [] {
             Bytes b = disksInARow(MaxDisks);
             append(b, Bytes(688, 0));
             return b;
         },
         true},
        {"trailing bytes shorter than a header after 64 disks",
         [] {
             Bytes b = disksInARow(MaxDisks);
             append(b, Bytes(687, 0));
             return b;
         },
         false},
        // The chain names the same disk again and again: no disk is left out.
        {"a disk size of 0",
         [] {
             Bytes b = disksInARow(2);
             putLE32(b, diskSizeField(0), 0);
             return b;
         },
         false},
        {"the 64th disk's size points out of reach",
         [] {
             Bytes b = disksInARow(MaxDisks + 1);
             putLE32(b, diskSizeField(secondDisk() * (MaxDisks - 1)), 0xFFFFFFF0u);
             return b;
         },
         false},
        {"fewer than 64 disks", [] { return disksInARow(3); }, false},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        openImage(c.image());
        EXPECT_EQ(reader.moreDisksFollow(), c.more);
    }
    reader.close();
    EXPECT_FALSE(reader.moreDisksFollow());
}

TEST_F(ReaderTest, DiskSizeZeroRepeatsTheFirstDisk) {
    Bytes image = disksInARow(2);
    putLE32(image, diskSizeField(0), 0);
    openImage(image);
    ASSERT_EQ(reader.diskCount(), MaxDisks);
    ASSERT_TRUE(reader.selectDisk(MaxDisks - 1));
    EXPECT_STREQ(reader.diskName(), "D0");
}

TEST_F(ReaderTest, SelectDiskLoadsNameAndMediaType) {
    Bytes image;
    DiskLayout first = plainDisk("FIRST");
    first.mediaType = 0x10;
    DiskLayout second = plainDisk("SECOND");
    second.mediaType = 0x20;
    second.tracks[0][0].data = filled(256, 0x77);
    append(image, writeDisk(first));
    append(image, writeDisk(second));
    openImage(image);
    ASSERT_EQ(reader.diskCount(), 2);

    ASSERT_TRUE(reader.selectDisk(1));
    EXPECT_STREQ(reader.diskName(), "SECOND");
    EXPECT_EQ(reader.mediaType(), 0x20);
    EXPECT_EQ(read(0, 0, 0, 1), 256);
    EXPECT_EQ(buffer[0], 0x77);

    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_STREQ(reader.diskName(), "FIRST");
    EXPECT_EQ(reader.mediaType(), 0x10);
    EXPECT_EQ(read(0, 0, 0, 1), 256);
    EXPECT_EQ(buffer[0], 0x01);
}

TEST_F(ReaderTest, FailedSelectionLeavesNoDiskCurrent) {
    openImage(writeDisk(plainDisk("NAME")));
    for (std::int32_t index : {-1, 1}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(reader.selectDisk(0));
        EXPECT_FALSE(reader.selectDisk(index));
        EXPECT_STREQ(reader.diskName(), "");
        EXPECT_EQ(reader.mediaType(), -1);
        EXPECT_EQ(read(0, 0, 0, 1), 0);
        EXPECT_EQ(reader.listSectorIds(0, buffer.data(), 64), 0);
    }
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(read(0, 0, 0, 1), 256);
}

TEST_F(ReaderTest, DiskNameIsBoundedToSixteenBytes) {
    Bytes image = writeDisk(plainDisk());
    // All 17 bytes of the name field set, no zero byte among them.
    std::memset(image.data(), 'N', 17);
    selectOnly(image);
    EXPECT_EQ(std::string(reader.diskName()), std::string(16, 'N'));

    Bytes early = writeDisk(plainDisk("ABCDEFGHIJ"));
    early[5] = 0;
    selectOnly(early);
    EXPECT_STREQ(reader.diskName(), "ABCDE");
}

TEST_F(ReaderTest, CloseKeepsTheNameButEndsReading) {
    selectOnly(writeDisk(plainDisk("KEPT")));
    reader.close();
    EXPECT_EQ(reader.diskCount(), 0);
    EXPECT_EQ(reader.mediaType(), -1);
    EXPECT_STREQ(reader.diskName(), "KEPT");
    EXPECT_EQ(read(0, 0, 0, 1), 0);
    EXPECT_FALSE(reader.selectDisk(0));
}

TEST_F(ReaderTest, SecondOpenForgetsTheEarlierDisk) {
    selectOnly(writeDisk(plainDisk("EARLIER")));
    const std::string other = scratch.write("other.d88", disksInARow(3));
    ASSERT_TRUE(reader.open(other.c_str()));
    EXPECT_EQ(reader.diskCount(), 3);
    EXPECT_STREQ(reader.diskName(), "");
    EXPECT_EQ(reader.mediaType(), -1);
    // The earlier disk's track table is gone too: nothing reads before a selection.
    EXPECT_EQ(read(0, 0, 0, 1), 0);
    ASSERT_TRUE(reader.selectDisk(2));
    EXPECT_STREQ(reader.diskName(), "D2");
}

TEST_F(ReaderTest, ReadSectorFindsRecordsByAddress) {
    DiskLayout disk;
    disk.tracks[3] = {record(1, 1, 3, 1, filled(256, 3)), record(1, 1, 1, 1, filled(256, 1)),
                      record(1, 1, 2, 0, filled(128, 2)), record(1, 1, 2, 1, filled(256, 4))};
    selectOnly(writeDisk(disk));
    EXPECT_EQ(read(3, 1, 1, 1), 256);
    EXPECT_EQ(buffer[255], 1);
    // The size code is part of the address.
    EXPECT_EQ(read(3, 1, 1, 2, 0), 128);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(read(3, 1, 1, 2, 1), 256);
    EXPECT_EQ(buffer[0], 4);
    // Wrong cylinder, head, missing record, other slots.
    EXPECT_EQ(read(3, 0, 1, 1), 0);
    EXPECT_EQ(read(3, 1, 0, 1), 0);
    EXPECT_EQ(read(3, 1, 1, 9), 0);
    for (std::int32_t slot : {-1, 0, 2, 163, 164, 0x7FFFFFFF}) {
        EXPECT_EQ(read(slot, 1, 1, 1), 0) << "slot " << slot;
    }
}

TEST_F(ReaderTest, ReadSectorCopiesAtMostTheCapacity) {
    selectOnly(writeDisk(plainDisk()));
    EXPECT_EQ(read(0, 0, 0, 2, 1, 100), 100);
    EXPECT_EQ(buffer[99], 2);
    EXPECT_EQ(buffer[100], 0);
    EXPECT_EQ(read(0, 0, 0, 2, 1, 1000), 256);
    EXPECT_EQ(buffer[256], 0);
    EXPECT_EQ(read(0, 0, 0, 2, 1, 0), 0);
    EXPECT_EQ(read(0, 0, 0, 2, 1, -5), 0);
}

TEST_F(ReaderTest, ReadSectorWalkRules) {
    struct WalkCase {
        const char* what;
        std::vector<SectorRecord> records;
        std::int32_t expected;
    };
    const auto counted = [](SectorRecord rec, int count) {
        rec.sectorCount = count;
        return rec;
    };
    const WalkCase cases[] = {
        {"two records with one address: the first wins",
         {record(0, 0, 1, 1, filled(256, 1)), record(0, 0, 2, 1, filled(100, 2)),
          record(0, 0, 2, 1, filled(256, 2))},
         100},
        {"a count of 0 ends the walk even on a match",
         {record(0, 0, 1, 1, filled(256, 1)), counted(record(0, 0, 2, 1, filled(256, 2)), 0)},
         0},
        {"the walk stops at the record whose index is its count - 1",
         {counted(record(0, 0, 1, 1, filled(256, 1)), 1), record(0, 0, 2, 1, filled(256, 2))},
         0},
        {"counts that never end the walk read on into the following bytes",
         {counted(record(0, 0, 1, 1, filled(256, 1)), 9),
          counted(record(0, 0, 3, 1, filled(256, 3)), 9),
          counted(record(0, 0, 2, 1, filled(64, 2)), 9)},
         64},
        {"a data size of 0 matches and copies nothing", {record(0, 0, 2, 1, Bytes{})}, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk;
        disk.tracks[0] = c.records;
        selectOnly(writeDisk(disk));
        EXPECT_EQ(read(0, 0, 0, 2), c.expected);
    }
}

TEST_F(ReaderTest, DisagreeingCountsWalkIntoTheNextTrack) {
    DiskLayout disk;
    SectorRecord first = record(0, 0, 1, 1, filled(256, 1));
    first.sectorCount = 5;
    disk.tracks[0] = {first};
    disk.tracks[1] = {record(0, 1, 1, 1, filled(256, 0x11))};
    selectOnly(writeDisk(disk));
    // The record of slot 1 lies right after slot 0's only record.
    EXPECT_EQ(read(0, 0, 1, 1), 256);
    EXPECT_EQ(buffer[0], 0x11);
}

TEST_F(ReaderTest, TrackOffsetIsCheckedAgainstTheDiskSize) {
    Bytes image = writeDisk(plainDisk());
    const std::uint32_t trackStart = readLE32(image.data() + trackTableField(0, 0));

    putLE32(image, diskSizeField(0), trackStart - 1);
    selectOnly(image);
    EXPECT_EQ(read(0, 0, 0, 1), 0) << "offset beyond the disk size reads as absent";

    // An offset equal to the disk size passes that test; the records are still in the file.
    putLE32(image, diskSizeField(0), trackStart);
    selectOnly(image);
    EXPECT_EQ(read(0, 0, 0, 1), 256);
}

TEST_F(ReaderTest, TrackAtTheDiskSizeReadsTheNextDiskHeaderAsRecords) {
    // Disk 0's track starts where disk 1 does: the walk reads disk 1's header.
    // Its name field is made to read as a record C 0 H 0 R 5 N 1, one in its
    // track, with 16 bytes of data: the next 16 bytes of the header, which end
    // in the disk size.
    Bytes image = writeDisk(DiskLayout{});
    const std::uint32_t firstSize = static_cast<std::uint32_t>(image.size());
    putLE32(image, trackTableField(0, 0), firstSize);
    Bytes second = writeDisk(plainDisk());
    const Bytes asRecord = {0, 0, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0};
    std::copy(asRecord.begin(), asRecord.end(), second.begin());
    append(image, second);
    openImage(image);
    ASSERT_EQ(reader.diskCount(), 2);
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_EQ(read(0, 0, 0, 5), 16);
    EXPECT_EQ(readLE32(buffer.data() + 12), second.size());
}

TEST_F(ReaderTest, FieldsOfTwoToTheThirtyFirstAndMore) {
    Bytes image = writeDisk(plainDisk());
    putLE32(image, diskSizeField(0), 0xFFFFFFF0u);
    append(image, Bytes(700, 0));
    // A damaged disk size: the directory ends after this disk, and its tracks still read.
    selectOnly(image);
    EXPECT_EQ(reader.diskCount(), 1);
    EXPECT_EQ(read(0, 0, 0, 3), 256);
    EXPECT_EQ(buffer[0], 3);

    // A track offset of 2^31 and more cannot be a position in the image: absent.
    for (std::uint32_t offset : {0x80000000u, 0xFFFFFFFFu}) {
        putLE32(image, trackTableField(0, 0), offset);
        selectOnly(image);
        EXPECT_EQ(read(0, 0, 0, 1), 0) << std::hex << offset;
        EXPECT_EQ(reader.listSectorIds(0, buffer.data(), 64), 0);
    }
}

TEST_F(ReaderTest, ReadSectorReturnsOnlyTheBytesThatArrived) {
    Bytes image = writeDisk(plainDisk("", 2));
    image.resize(image.size() - 56);  // the file ends 200 bytes into R 2's data
    selectOnly(image);
    EXPECT_EQ(read(0, 0, 0, 2), 200);
    EXPECT_EQ(read(0, 0, 0, 2, 1, 150), 150);
    EXPECT_EQ(read(0, 0, 0, 1), 256);
}

TEST_F(ReaderTest, TruncationAnywhereIsHandled) {
    // Cut the image at every length: the last sector of the track reads
    // whole, in part or not at all, and nothing is ever counted that the file
    // did not hold. A track of 20 records is more than a walk reads at once;
    // it is cut only around its last two records.
    for (const int sectors : {2, 20}) {
        SCOPED_TRACE(sectors);
        const Bytes whole = writeDisk(plainDisk("", sectors));
        const std::size_t lastData =
            DiskHeaderSize + static_cast<std::size_t>(sectors) * (SectorHeaderSize + 256) - 256;
        const std::size_t shortest = sectors == 2 ? 0 : lastData - 2 * (SectorHeaderSize + 256);
        for (std::size_t length = shortest; length <= whole.size(); ++length) {
            SCOPED_TRACE(length);
            openImage(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            const bool wholeHeader = length >= static_cast<std::size_t>(DiskHeaderSize);
            ASSERT_EQ(reader.diskCount(), wholeHeader ? 1 : 0);
            if (wholeHeader) {
                ASSERT_TRUE(reader.selectDisk(0));
                const std::size_t expected =
                    length < lastData ? 0 : std::min<std::size_t>(256, length - lastData);
                ASSERT_EQ(read(0, 0, 0, sectors), static_cast<std::int32_t>(expected));
            }
        }
    }
}

// Tracks whose walks go far, in records or in bytes, and whose numbering is
// not the usual one: each record is found with its own bytes, from a file as
// from memory, a run over the track reads them all in the order of R, and
// the ids are listed in stored order.
TEST_F(ReaderTest, LongAndUnusualTracksReadWhole) {
    struct TrackShape {
        const char* what;
        std::vector<int> numbers;  // R of each record, in stored order
        int sizeCode;
        std::size_t dataSize;  // the data each record holds
    };
    std::vector<int> forty, twoHundred, reversed;
    for (int r = 1; r <= 40; ++r) {
        forty.push_back(r);
    }
    for (int r = 1; r <= 200; ++r) {
        twoHundred.push_back(r);
    }
    for (int r = 16; r >= 1; --r) {
        reversed.push_back(r);
    }
    const TrackShape shapes[] = {
        {"40 records of 256 bytes", forty, 1, 256},
        {"40 records of 100 bytes", forty, 1, 100},
        {"40 records of 129 bytes, a header across the end of a stretch read", forty, 1, 129},
        {"numbered from 16 down to 1", reversed, 1, 256},
        {"numbered from 0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 1, 256},
        {"8 KiB sectors", {1, 2, 3, 4}, 6, 8192},
        {"1 KiB sectors of a 2HD track", {1, 2, 3, 4, 5, 6, 7, 8}, 3, 1024},
        {"200 records of 256 bytes, more than a walk holds at once", twoHundred, 1, 256},
        {"32 KiB sectors, each more than a walk holds at once", {2, 1, 3}, 8, 32768},
        {"interleaved", {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}, 1, 256},
    };
    for (const TrackShape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        DiskLayout disk;
        for (int r : shape.numbers) {
            disk.tracks[1].push_back(record(
                0, 1, r, shape.sizeCode, filled(shape.dataSize, static_cast<std::uint8_t>(r + 1))));
        }
        const Bytes image = writeDisk(disk);
        D88Image inMemory;
        ASSERT_TRUE(inMemory.openBytes(image.data(), image.size()));
        ASSERT_TRUE(inMemory.selectDisk(0));
        selectOnly(image);
        for (int r : shape.numbers) {
            SCOPED_TRACE(r);
            for (D88Image* source : {&reader, &inMemory}) {
                Bytes sector(shape.dataSize + 1, 0);
                ASSERT_EQ(source->readSector(1, 0, 1, r, shape.sizeCode, sector.data(),
                                             static_cast<std::int32_t>(shape.dataSize + 1)),
                          static_cast<std::int32_t>(shape.dataSize));
                Bytes expected(shape.dataSize, static_cast<std::uint8_t>(r + 1));
                expected.push_back(0);
                EXPECT_EQ(sector, expected);
            }
        }
        // A run from the lowest R to the highest, where every record holds a
        // whole sector of its size code.
        const auto [lowest, highest] =
            std::minmax_element(shape.numbers.begin(), shape.numbers.end());
        if (shape.dataSize == static_cast<std::size_t>(SectorSizeUnit) << shape.sizeCode) {
            Bytes expected;
            for (int r = *lowest; r <= *highest; ++r) {
                const Bytes sector = filled(shape.dataSize, static_cast<std::uint8_t>(r + 1));
                expected.insert(expected.end(), sector.begin(), sector.end());
            }
            for (D88Image* source : {&reader, &inMemory}) {
                source->setSectorRange(*lowest, *highest);
                Bytes run(expected.size(), 0);
                ASSERT_EQ(source->readRun(1, 0, 1, *lowest, shape.sizeCode, run.data(),
                                          static_cast<std::int32_t>(run.size())),
                          static_cast<std::int32_t>(run.size()));
                EXPECT_TRUE(run == expected);
            }
        }
        Bytes ids(4 * shape.numbers.size(), 0);
        ASSERT_EQ(reader.listSectorIds(1, ids.data(), static_cast<std::int32_t>(ids.size())),
                  static_cast<std::int32_t>(ids.size()));
        for (std::size_t i = 0; i < shape.numbers.size(); ++i) {
            EXPECT_EQ(ids[4 * i + 2], shape.numbers[i]);
        }
        EXPECT_EQ(reader.readError(), 0);
    }
}

TEST_F(ReaderTest, ListSectorIdsInStoredOrder) {
    DiskLayout disk;
    for (int r : {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16}) {
        disk.tracks[5].push_back(record(2, 1, r, 1, filled(256, 0)));
    }
    selectOnly(writeDisk(disk));
    Bytes ids(80, 0xAA);
    ASSERT_EQ(reader.listSectorIds(5, ids.data(), 64), 64);
    EXPECT_EQ((Bytes(ids.begin(), ids.begin() + 8)), (Bytes{2, 1, 1, 1, 2, 1, 9, 1}));
    EXPECT_EQ(ids[60 + 2], 16);
    EXPECT_EQ(ids[64], 0xAA);
    // Only whole entries that fit.
    EXPECT_EQ(reader.listSectorIds(5, ids.data(), 10), 8);
    EXPECT_EQ(reader.listSectorIds(5, ids.data(), 3), 0);
    EXPECT_EQ(reader.listSectorIds(5, ids.data(), -4), 0);
    EXPECT_EQ(reader.listSectorIds(4, ids.data(), 64), 0);
    EXPECT_EQ(reader.listSectorIds(TrackSlots, ids.data(), 64), 0);
}

TEST_F(ReaderTest, ListSectorIdsGoesOnPastACountOfZero) {
    DiskLayout disk;
    for (int r = 1; r <= 3; ++r) {
        SectorRecord rec = record(0, 0, r, 1, filled(16, 0));
        rec.sectorCount = 0;
        disk.tracks[0].push_back(rec);
    }
    selectOnly(writeDisk(disk));
    Bytes ids(64, 0);
    // Three records, then the end of the file.
    EXPECT_EQ(reader.listSectorIds(0, ids.data(), 64), 12);
    EXPECT_EQ(read(0, 0, 0, 1), 0);
    EXPECT_EQ(reader.listSectorIds(0, ids.data(), 8), 8);
}

}  // namespace

// A source that lends the bytes of [lendFrom, lendTo) of an image and reads
// the rest for the reader, counting what it reads. Where it lends the end
// of the image, it lends what is left of it, fewer than asked, as the end.
class LendingSource : public ByteSource {
public:
    LendingSource(const Bytes& image, std::size_t lendFrom, std::size_t lendTo)
        : image_(image), from_(lendFrom), to_(std::min(lendTo, image.size())) {}

    HeldBytes held(std::int64_t position, std::size_t count) override {
        const auto at = static_cast<std::size_t>(position);
        const bool toTheEnd = to_ == image_.size() && at < to_;
        if (position < 0 || at < from_ || at > to_ || (count > to_ - at && !toTheEnd)) {
            return HeldBytes{nullptr, 0};
        }
        return HeldBytes{image_.data() + at, to_ - at};
    }

    std::size_t read(std::int64_t position, std::uint8_t* dst, std::size_t count) override {
        const auto at = static_cast<std::size_t>(position);
        if (position < 0 || at >= image_.size()) {
            return 0;
        }
        const std::size_t got = std::min(count, image_.size() - at);
        std::memcpy(dst, image_.data() + at, got);
        bytesRead += got;
        return got;
    }

    std::size_t bytesRead = 0;

private:
    const Bytes& image_;
    std::size_t from_;
    std::size_t to_;
};

// Everything the reader tells of an image, the same whatever the source
// lends and reads: the directory, each disk's header, every sector and
// listing of every track, a run across tracks. What the source lends is
// taken; only what it does not is read through it.
TEST(ReaderOnASource, ReadsAsFromBytesTakingWhatIsLent) {
    Bytes image;
    for (int k = 0; k < 3; ++k) {
        DiskLayout disk = plainDisk("DISK" + std::to_string(k), 16);
        disk.tracks[1] = formattedTrack(
            1, 16, 1, [k](int r) { return filled(256, static_cast<std::uint8_t>(16 * k + r)); });
        const Bytes bytes = writeDisk(disk);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    const std::size_t diskSize = image.size() / 3;
    struct Lent {
        const char* what;
        std::size_t from;
        std::size_t to;
        bool readsNothing;
    };
    const Lent cases[] = {
        {"nothing", 0, 0, false},
        {"the whole image", 0, image.size(), true},
        {"the second disk", diskSize, 2 * diskSize, false},
        {"from the middle of a record on", diskSize + DiskHeaderSize + 100, image.size(), false},
    };
    D88Image expected;
    ASSERT_TRUE(expected.openBytes(image.data(), image.size()));
    for (const Lent& lent : cases) {
        SCOPED_TRACE(lent.what);
        LendingSource source(image, lent.from, lent.to);
        D88Image reader;
        ASSERT_TRUE(reader.openSource(source));
        ASSERT_EQ(reader.diskCount(), expected.diskCount());
        for (int k = 0; k < expected.diskCount(); ++k) {
            ASSERT_TRUE(reader.selectDisk(k));
            ASSERT_TRUE(expected.selectDisk(k));
            EXPECT_STREQ(reader.diskName(), expected.diskName());
            EXPECT_EQ(reader.diskOffset(k), expected.diskOffset(k));
            for (int track = 0; track < 3; ++track) {
                for (int r = 0; r <= 17; ++r) {
                    Bytes got(256, 0);
                    Bytes want(256, 0);
                    ASSERT_EQ(reader.readSector(track, 0, track, r, 1, got.data(), 256),
                              expected.readSector(track, 0, track, r, 1, want.data(), 256));
                    EXPECT_EQ(got, want);
                }
                SectorRecordInfo got[20];
                SectorRecordInfo want[20];
                const TrackListing listed = reader.listRecords(track, got, 20);
                const TrackListing wanted = expected.listRecords(track, want, 20);
                ASSERT_EQ(listed.records, wanted.records);
                EXPECT_EQ(listed.end, wanted.end);
                for (int i = 0; i < listed.records; ++i) {
                    EXPECT_EQ(got[i].offset, want[i].offset);
                }
                EXPECT_EQ(reader.searchLength(track, 40), expected.searchLength(track, 40));
            }
            Bytes got(8192, 0);
            Bytes want(8192, 0);
            ASSERT_EQ(reader.readRun(0, 0, 0, 1, 1, got.data(), 8192),
                      expected.readRun(0, 0, 0, 1, 1, want.data(), 8192));
            EXPECT_EQ(got, want);
        }
        EXPECT_EQ(source.bytesRead == 0, lent.readsNothing) << source.bytesRead;
        EXPECT_EQ(reader.readError(), 0);
    }
}
