// The reader's fields for inspectors: the header bytes it keeps, the listing
// of every field of a track's records, disks past the directory, the image
// held in memory, and read errors told apart from the end of the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "tests/scratchdir.h"
#include "tools/d88writer.h"

using namespace d88;

namespace {

// Builds disks from layouts, damages or joins their bytes, and checks what D88Image reports of
// them. Most tests go through the fixture: write a layout to bytes, open them in memory, select a
// disk, then list or search a track, in that order. A scratch file serves where reading from a
// file has to be compared with reading from memory, and a pipe where a read has to fail.
SectorRecord record(int r, int dataSize, std::uint8_t status = 0) {
    SectorRecord rec;
    rec.r = static_cast<std::uint8_t>(r);
    // The data repeats R in every byte, so the first byte read back tells which record it came
    // from.
    rec.data = Bytes(static_cast<std::size_t>(dataSize), static_cast<std::uint8_t>(r));
    rec.status = status;
    return rec;
}

// Slot 0: three records, the second with every flag byte set.
DiskLayout listedDisk() {
    DiskLayout disk;
    disk.name = "LISTED";
    disk.writeProtect = 0x10;
    disk.mediaType = 0x20;
    SectorRecord flagged = record(2, 128);
    // C and H differ from those of the other records on the track, so a search finds this record
    // only when it asks for 7 and 1. Size code 0 agrees with the 128 bytes of data.
    flagged.c = 7;
    flagged.h = 1;
    flagged.n = 0;
    flagged.density = 0x40;
    flagged.deletedMark = 0x10;
    flagged.status = 0xB0;
    disk.tracks[0] = {record(1, 256), flagged, record(3, 256)};
    return disk;
}

class RecordListingTest : public testing::Test {
protected:
    void openImage(const Bytes& bytes) {
        // Kept in the fixture so that the pointer given to the reader stays valid after this call
        // returns, until the next openImage.
        image = bytes;
        ASSERT_TRUE(reader.openBytes(image.data(), image.size()));
    }

    TrackListing list(std::int32_t track) {
        // Clears what an earlier listing left, so entries past the returned count hold defaults
        // and not old records.
        records.assign(MaxRecordsPerTrack, SectorRecordInfo{});
        return reader.listRecords(track, records.data(), MaxRecordsPerTrack);
    }

    Bytes image;
    D88Image reader;
    std::vector<SectorRecordInfo> records;
};

TEST_F(RecordListingTest, ListsEveryFieldAtItsFileOffset) {
    Bytes bytes = writeDisk(DiskLayout{});  // the listed disk comes second
    const std::size_t second = bytes.size();
    append(bytes, writeDisk(listedDisk()));
    openImage(bytes);
    ASSERT_TRUE(reader.selectDisk(1));
    const TrackListing listing = list(0);
    EXPECT_EQ(listing.end, ListingEnd::Complete);
    ASSERT_EQ(listing.records, 3);
    const SectorRecordInfo& flagged = records[1];
    EXPECT_EQ(flagged.c, 7);
    EXPECT_EQ(flagged.h, 1);
    EXPECT_EQ(flagged.r, 2);
    EXPECT_EQ(flagged.n, 0);
    // listedDisk sets no count, so the 3 is the number of records on the track, filled in by
    // writeDisk.
    EXPECT_EQ(flagged.sectorCount, 3);
    EXPECT_EQ(flagged.density, 0x40);
    EXPECT_EQ(flagged.deletedMark, 0x10);
    EXPECT_EQ(flagged.status, 0xB0);
    EXPECT_EQ(flagged.dataSize, 128);
    // Record offsets count from the start of the file and point at the 16-byte record header. The
    // second record lies 16 + 256 = 272 bytes after the first, and the third 16 + 128 = 144 after
    // that, 416 in all.
    const std::size_t first = second + DiskHeaderSize;
    EXPECT_EQ(records[0].offset, static_cast<std::int32_t>(first));
    EXPECT_EQ(records[1].offset, static_cast<std::int32_t>(first + 16 + 256));
    EXPECT_EQ(records[2].offset, static_cast<std::int32_t>(first + 16 + 256 + 16 + 128));

    EXPECT_EQ(reader.writeProtect(), 0x10);
    EXPECT_EQ(reader.mediaType(), 0x20);
    EXPECT_EQ(reader.diskSizeField(), bytes.size() - second);
    EXPECT_EQ(reader.currentDiskOffset(), static_cast<std::int32_t>(second));
    // The track table counts from the start of its own disk, so `second` is not part of this
    // value. An unused slot and a slot number past the table both give 0.
    EXPECT_EQ(reader.trackOffsetField(0), static_cast<std::uint32_t>(DiskHeaderSize));
    EXPECT_EQ(reader.trackOffsetField(1), 0u);
    EXPECT_EQ(reader.trackOffsetField(TrackSlots), 0u);
}

TEST_F(RecordListingTest, EndsWhereTheTrackOrTheImageEnds) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::int32_t records;
        ListingEnd end;
    };
    // The first record of slot 0 starts here, and its sector count governs the listing: 0 lists
    // nothing though three records are stored, and 5 goes on after the third until the disk ends.
    const std::size_t track = DiskHeaderSize;
    // The records take 272, 144 and 272 bytes. A disk size of track + 280 leaves 8 bytes after the
    // first record, too few for a 16-byte header, so one is listed. Cutting 256 + 8 bytes off the
    // file leaves 8 of the third header, so two are listed; the disk size still covers that
    // record, hence FileEnd and not DiskEnd.
    const Case cases[] = {
        {"whole", [](Bytes&) {}, 3, ListingEnd::Complete},
        {"empty track", [&](Bytes& b) { putLE16(b, track + SectorCountOffset, 0); }, 0,
         ListingEnd::Complete},
        {"count above what is stored", [&](Bytes& b) { putLE16(b, track + SectorCountOffset, 5); },
         3, ListingEnd::DiskEnd},
        {"disk size cuts the second record",
         [&](Bytes& b) { putLE32(b, diskSizeField(0), static_cast<std::uint32_t>(track + 280)); },
         1, ListingEnd::DiskEnd},
        {"file ends in the third header", [](Bytes& b) { b.resize(b.size() - 256 - 8); }, 2,
         ListingEnd::FileEnd},
        // The disk reaches to the last addressable position, where no header
        // fits: a track there is at the disk's end, and the file ends first.
        {"disk size 0xFFFFFFFF, track at 2^31 - 1",
         [](Bytes& b) {
             putLE32(b, diskSizeField(0), 0xFFFFFFFFu);
             putLE32(b, trackTableField(0, 0), 0x7FFFFFFFu);
         },
         0, ListingEnd::FileEnd},
        // A search reads a track at the disk's very end from past it, so a
        // listing does too: here the disk ends where its only track starts.
        {"track at an offset equal to the disk size",
         [&](Bytes& b) { putLE32(b, diskSizeField(0), static_cast<std::uint32_t>(track)); }, 3,
         ListingEnd::Complete},
        {"track absent", [](Bytes& b) { putLE32(b, trackTableField(0, 0), 0); }, 0,
         ListingEnd::Absent},
        {"offset of 2^31", [](Bytes& b) { putLE32(b, trackTableField(0, 0), 0x80000000u); }, 0,
         ListingEnd::Absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so no damage carries over to the next.
        Bytes bytes = writeDisk(listedDisk());
        c.damage(bytes);
        openImage(bytes);
        ASSERT_TRUE(reader.selectDisk(0));
        const TrackListing listing = list(0);
        EXPECT_EQ(listing.records, c.records);
        EXPECT_EQ(listing.end, c.end);
    }
    // The reader still holds the disk of the last case, the one with the offset of 2^31. A case
    // added after that one would change what this line reads.
    EXPECT_EQ(reader.trackOffsetField(0), 0x80000000u) << "the raw field is kept";
    EXPECT_EQ(list(-1).end, ListingEnd::Absent);
    EXPECT_EQ(list(TrackSlots).end, ListingEnd::Absent);
}

TEST_F(RecordListingTest, StopsWhenTheCallersArrayIsFull) {
    openImage(writeDisk(listedDisk()));
    ASSERT_TRUE(reader.selectDisk(0));
    SectorRecordInfo two[2];
    const TrackListing listing = reader.listRecords(0, two, 2);
    EXPECT_EQ(listing.records, 2);
    // Capacity tells this stop from a complete listing: a third record is stored but had no room.
    EXPECT_EQ(listing.end, ListingEnd::Capacity);
}

TEST_F(RecordListingTest, KeepsTheWholeNameField) {
    Bytes bytes = writeDisk(listedDisk());
    // The zero at index 2 ends the name as a string, giving "AB", while the raw field must return
    // the bytes behind it too.
    const std::uint8_t field[DiskNameSize] = {'A', 'B', 0, 'C', 0x83, 0x67, 1, 2,
                                              3,   4,   5, 6,   7,    8,    9, 10};
    std::memcpy(bytes.data(), field, sizeof field);
    openImage(bytes);
    ASSERT_TRUE(reader.selectDisk(0));
    EXPECT_STREQ(reader.diskName(), "AB");
    EXPECT_EQ(std::memcmp(reader.diskNameField(), field, sizeof field), 0);
}

TEST_F(RecordListingTest, SelectsDisksPastTheDirectory) {
    Bytes bytes;
    // Writes one disk more than the directory holds, so the last, DISK64, can be reached only by
    // its offset.
    for (int i = 0; i <= MaxDisks; ++i) {
        DiskLayout disk = listedDisk();
        disk.name = "DISK" + std::to_string(i);
        append(bytes, writeDisk(disk));
    }
    openImage(bytes);
    ASSERT_EQ(reader.diskCount(), MaxDisks);
    // The disks differ only in their names and are equally long, so the total divided by their
    // number is the size of one, and MaxDisks times that is where the last one starts.
    const std::int32_t last = static_cast<std::int32_t>(bytes.size() / (MaxDisks + 1) * MaxDisks);
    EXPECT_EQ(reader.diskOffset(MaxDisks), -1);
    ASSERT_TRUE(reader.selectDiskAt(last));
    EXPECT_STREQ(reader.diskName(), "DISK64");
    EXPECT_EQ(list(0).records, 3);
    // The end of the file is no place for a disk. The failed call also drops the earlier
    // selection, so the current offset becomes -1.
    EXPECT_FALSE(reader.selectDiskAt(static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(reader.currentDiskOffset(), -1);
    EXPECT_FALSE(reader.selectDiskAt(-1));
    // No offset of the file at all: nothing is read, and no read fails.
    ScratchDir scratch;
    D88Image fromFile;
    ASSERT_TRUE(fromFile.open(scratch.write("image.d88", bytes).c_str()));
    EXPECT_FALSE(fromFile.selectDiskAt(-1));
    EXPECT_EQ(fromFile.readError(), 0);
    EXPECT_EQ(fromFile.currentDiskOffset(), -1);
}

TEST_F(RecordListingTest, BytesInMemoryReadLikeTheFile) {
    Bytes bytes;
    append(bytes, writeDisk(listedDisk()));
    append(bytes, writeDisk(listedDisk()));
    bytes.resize(bytes.size() - 100);  // the last sector is cut short
    ScratchDir scratch;
    D88Image fromFile;
    ASSERT_TRUE(fromFile.open(scratch.write("image.d88", bytes).c_str()));
    openImage(bytes);
    ASSERT_EQ(reader.diskCount(), fromFile.diskCount());
    for (int disk = 0; disk < reader.diskCount(); ++disk) {
        ASSERT_TRUE(reader.selectDisk(disk));
        ASSERT_TRUE(fromFile.selectDisk(disk));
        // Only R 1 and 3 have C 0, H 0 and size code 1. R 0 and 4 are not stored, and 2 has
        // another ID, so hits and misses are both compared, and on the second disk the sector that
        // lost 100 of its 256 bytes.
        for (int r = 0; r <= 4; ++r) {
            Bytes a(512, 0), b(512, 0);
            EXPECT_EQ(reader.readSector(0, 0, 0, r, 1, a.data(), 512),
                      fromFile.readSector(0, 0, 0, r, 1, b.data(), 512));
            EXPECT_EQ(a, b);
            EXPECT_EQ(reader.readRun(0, 0, 0, r, 1, a.data(), 512),
                      fromFile.readRun(0, 0, 0, r, 1, b.data(), 512));
        }
    }
    EXPECT_EQ(reader.readError(), 0);
    // Null with a size of 0 is a valid image without disks, not a failure to open.
    EXPECT_TRUE(reader.openBytes(nullptr, 0));
    EXPECT_EQ(reader.diskCount(), 0);
}

TEST_F(RecordListingTest, FindSectorGivesTheRecordReadSectorReads) {
    DiskLayout disk = listedDisk();
    disk.tracks[0].push_back(record(3, 256));  // a second R 3: the first one wins
    // The second R 3 gets other data than the first, 0x33 against 3, so the byte read below shows
    // which of the two was taken.
    disk.tracks[0].back().data.assign(256, 0x33);
    openImage(writeDisk(disk));
    ASSERT_TRUE(reader.selectDisk(0));
    list(0);
    EXPECT_EQ(reader.findSector(0, 0, 0, 1, 1), records[0].offset);
    EXPECT_EQ(reader.findSector(0, 0, 0, 3, 1), records[2].offset);
    EXPECT_EQ(reader.findSector(0, 7, 1, 2, 0), records[1].offset);
    EXPECT_EQ(reader.findSector(0, 0, 0, 4, 1), -1);
    // Slot 1 holds no track, so the ID that is found on slot 0 is not found here.
    EXPECT_EQ(reader.findSector(1, 0, 0, 1, 1), -1);
    Bytes sector(256, 0);
    EXPECT_EQ(reader.readSector(0, 0, 0, 3, 1, sector.data(), 256), 256);
    EXPECT_EQ(sector[0], 3) << "the record found is the one read";
}

TEST_F(RecordListingTest, SearchLengthFollowsTheCountsOfTheRecords) {
    struct Case {
        const char* what;
        std::vector<int> counts;  // of the track's records, in stored order
        std::int32_t limit;
        std::int32_t expected;
        bool ends;  // the listing says the search ends within the records listed
    };
    // With {4, 2, 4, 4} the search has passed two records when it meets the count 2, and stops.
    // With four counts of 9 it goes through slot 0 and then the three records of slot 1. Their
    // count of 3 is already exceeded by then and does not stop it, so it reaches 7.
    const Case cases[] = {
        {"counts agree", {4, 4, 4, 4}, 100, 4, true},
        {"a plain track of 16 records", std::vector<int>(16, 16), 100, 16, true},
        {"the second record says 2: the search stops after it", {4, 2, 4, 4}, 100, 2, true},
        {"a count of 0 ends the search before that record", {4, 4, 0, 4}, 100, 2, true},
        {"counts that never end it run on into the next track", {9, 9, 9, 9}, 100, 4 + 3, false},
        {"the limit", {9, 9, 9, 9}, 5, 5, false},
        {"empty track", {0}, 100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            disk.tracks[0].push_back(record(static_cast<int>(i + 1), 16));
            // Set by hand so that the counts can contradict the number of records stored.
            disk.tracks[0].back().sectorCount = c.counts[i];
        }
        disk.tracks[1] = {record(1, 16), record(2, 16), record(3, 16)};
        openImage(writeDisk(disk));
        ASSERT_TRUE(reader.selectDisk(0));
        EXPECT_EQ(reader.searchLength(0, c.limit), c.expected);
        const TrackListing listing = list(0);
        EXPECT_EQ(listing.searchEnds, c.ends);
        // The listing knows the search's length only if the search ends within the records listed;
        // otherwise searchLength alone gives it.
        if (c.ends) {
            EXPECT_EQ(listing.searched, c.expected);
        }
    }
    EXPECT_EQ(reader.searchLength(2, 100), 0) << "absent track";
}

TEST(ReadError, APipeIsNotAnEmptyImage) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Less than a pipe holds, so the write does not wait for a reader. The
    // write end stays open until the image is opened: opening a pipe by name
    // with no writer left would wait for one.
    const Bytes bytes = writeDisk(listedDisk());
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    D88Image reader;
    // Opening succeeds, since a pipe can be opened by name; the failure shows only in readError.
    EXPECT_TRUE(reader.open(("/dev/fd/" + std::to_string(ends[0])).c_str()));
    close(ends[1]);
    EXPECT_EQ(reader.diskCount(), 0);
    // ESPIPE is the error for seeking in a pipe. The disk count of 0 is the same as for an empty
    // image, so only this value tells the two apart.
    EXPECT_EQ(reader.readError(), ESPIPE);
    reader.close();
    close(ends[0]);
}

}  // namespace
