// The inspection through its one window over the file: what it reads of
// the file, and that a disk larger than the window, a disk of 2 GB with
// little in it, and a record that runs past its disk into the next are
// reported as from the whole file.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88info/jsonreport.h"
#include "image/d88layout.h"
#include "inspection/inspection.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

using namespace d88info;

namespace {

// A file of `size` bytes that holds the given pieces and zeros elsewhere (a
// sparse file, as far as reading goes), and counts what is read of it.
class CountedBytes final : public FileBytes {
public:
    explicit CountedBytes(std::int64_t size) : size_(size) {}
    explicit CountedBytes(const Bytes& bytes) : size_(static_cast<std::int64_t>(bytes.size())) {
        put(0, bytes);
    }

    void put(std::int64_t at, const Bytes& bytes) { pieces_[at] = bytes; }

    std::int64_t size() const override { return size_; }

    bool read(std::int64_t position, std::uint8_t* into, std::size_t count) override {
        EXPECT_GE(position, 0);
        EXPECT_LE(position + static_cast<std::int64_t>(count), size_) << "a read past the end";
        reads.emplace_back(position, position + static_cast<std::int64_t>(count));
        std::fill(into, into + count, 0);
        for (const auto& [at, bytes] : pieces_) {
            const std::int64_t from = std::max(at, position);
            const std::int64_t to = std::min(at + static_cast<std::int64_t>(bytes.size()),
                                             position + static_cast<std::int64_t>(count));
            if (from < to) {
                std::copy(bytes.begin() + (from - at), bytes.begin() + (to - at),
                          into + (from - position));
            }
        }
        return true;
    }

    const std::string& failure() const override { return none_; }

    std::int64_t bytesRead() const {
        std::int64_t total = 0;
        for (const auto& [from, to] : reads) {
            total += to - from;
        }
        return total;
    }

    // Whether some byte was read by two reads.
    bool readTwice() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> sorted = reads;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].first < sorted[i - 1].second) {
                return true;
            }
        }
        return false;
    }

    std::size_t longestRead() const {
        std::int64_t longest = 0;
        for (const auto& [from, to] : reads) {
            longest = std::max(longest, to - from);
        }
        return static_cast<std::size_t>(longest);
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> reads;

private:
    std::int64_t size_;
    std::map<std::int64_t, Bytes> pieces_;
    std::string none_;
};

// The whole report of `bytes` as the inspector streams it, disk by disk,
// through a window of `windowSize` bytes.
ImageReport inspectThrough(FileBytes& bytes, bool listSectors,
                           std::size_t windowSize = WindowSize) {
    return inspectWhole("image.d88", bytes, listSectors, windowSize);
}

const DiskReport& onlyDisk(const ImageReport& report) {
    EXPECT_EQ(report.disks.size(), 1u);
    return report.disks.at(0);
}

bool hasProblem(const ImageReport& report, ProblemCode code, const std::string& says) {
    return std::any_of(report.problems.begin(), report.problems.end(), [&](const Problem& p) {
        return p.code == code && p.message.find(says) != std::string::npos;
    });
}

// The sample's eight disks: every byte of the file is read, and each once,
// in two reads a disk (its header as the chain is walked, the rest as the
// disk is inspected), with every sector listed and tolvcut's runs read.
TEST(ImageWindow, EachByteOfDisksThatFitIsReadOnce) {
    Bytes sample;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    CountedBytes file(sample);
    const ImageReport report = inspectThrough(file, true);
    ASSERT_EQ(report.disks.size(), 8u);
    EXPECT_EQ(report.disks[0].tolvcut.files.size(), 4u);
    EXPECT_EQ(file.bytesRead(), static_cast<std::int64_t>(sample.size()));
    EXPECT_FALSE(file.readTwice());
    EXPECT_EQ(file.reads.size(), 2 * report.disks.size());
}

// A disk of 5.4 MB, more than the window holds: read in pieces no larger
// than the window, it is reported as by a window that holds it whole.
TEST(ImageWindow, ADiskLargerThanTheWindowIsReadInPieces) {
    DiskLayout disk = syntheticSeriesDisk(2, 'A');
    for (int slot = 1; slot < d88::TrackSlots; ++slot) {
        if (disk.tracks.count(slot) == 0) {
            disk.tracks[slot] = formattedTrack(slot, 4, 6, [slot](int r) {
                return Bytes(8192, static_cast<std::uint8_t>(slot + r));
            });
        }
    }
    const Bytes image = writeDisk(disk);
    ASSERT_GT(image.size(), WindowSize);
    CountedBytes file(image);
    const ImageReport pieces = inspectThrough(file, true);
    CountedBytes again(image);
    const ImageReport whole = inspectThrough(again, true, 2 * image.size());
    EXPECT_EQ(renderJson(pieces), renderJson(whole));
    EXPECT_EQ(onlyDisk(pieces).tolvcut.files.size(), 6u);
    EXPECT_LE(file.longestRead(), WindowSize);
    // The walk reads the disk once; the verdict goes back for track 0 and
    // the music tracks, a little at a time.
    EXPECT_LT(file.bytesRead(), static_cast<std::int64_t>(image.size()) + (1 << 20));
    EXPECT_FALSE(again.readTwice());
}

// A file of 2 GB whose header says it is one disk of 2 GB: with every
// track absent it costs its header; with four tracks near its end, the
// header and those tracks, which are read as from the whole file.
TEST(ImageWindow, ADiskOfTwoGigabytesCostsWhatItHolds) {
    constexpr std::int64_t Size = 2'000'000'000;
    constexpr std::size_t TrackBytes = 16 * (d88::SectorHeaderSize + 256);
    constexpr std::int64_t TracksAt = Size - 4 * static_cast<std::int64_t>(TrackBytes);
    for (const bool withTracks : {false, true}) {
        SCOPED_TRACE(withTracks ? "four tracks at the end" : "no track");
        Bytes header(d88::DiskHeaderSize, 0);
        putLE32(header, d88::DiskSizeOffset, static_cast<std::uint32_t>(Size));
        CountedBytes file(Size);
        Bytes tracks;
        if (withTracks) {
            const DiskLayout series = syntheticSeriesDisk(1, 'C');
            for (int slot = 0; slot < 4; ++slot) {
                putLE32(header, d88::TrackTableOffset + 4 * static_cast<std::size_t>(slot),
                        static_cast<std::uint32_t>(TracksAt + slot * std::int64_t{TrackBytes}));
                const std::vector<SectorRecord>& records =
                    slot == 0 ? series.tracks.at(0)
                              : formattedTrack(slot, 16, 1, [](int) { return Bytes(256, 0xE5); });
                for (const SectorRecord& record : records) {
                    append(tracks, writeRecord(record, records.size()));
                }
            }
            file.put(TracksAt, tracks);
        }
        file.put(0, header);
        const ImageReport report = inspectThrough(file, false);
        const DiskReport& disk = onlyDisk(report);
        EXPECT_EQ(disk.bytesPresent, Size);
        EXPECT_EQ(disk.tracks.size(), withTracks ? 4u : 0u);
        EXPECT_EQ(disk.sectorCount, withTracks ? 64 : 0);
        EXPECT_EQ(disk.tolvcut.kind,
                  withTracks ? VerdictKind::Recognised : VerdictKind::NoLabelSector);
        EXPECT_EQ(file.bytesRead(), static_cast<std::int64_t>(header.size() + tracks.size()));
        EXPECT_FALSE(file.readTwice());
    }
}

// Disks of a header alone, each of whose 164 tracks starts at the disk's
// size, in the next disk's header, and bytes after them that no record
// count ends: tolvcut's search for each sector of each run goes on through
// every later header to the end of the file, which the window holds. It is
// read once, however many searches reach its end.
TEST(ImageWindow, SearchesToTheEndOfTheFileReadItOnce) {
    Bytes image;
    for (int k = 0; k < 10; ++k) {
        Bytes header(d88::DiskHeaderSize, 0);
        // Read as a record, the name's bytes 4 and 5 are a count of 65535.
        const std::uint8_t name[] = {'W', 'C', '-', '-', 0xFF, 0xFF, 'C', 'A', 'S', 'E'};
        std::copy(std::begin(name), std::end(name), header.begin());
        putLE32(header, d88::DiskSizeOffset, d88::DiskHeaderSize);
        for (int slot = 0; slot < d88::TrackSlots; ++slot) {
            putLE32(header, d88::TrackTableOffset + 4 * static_cast<std::size_t>(slot),
                    d88::DiskHeaderSize);
        }
        append(image, header);
    }
    for (int i = 0; i < 100; ++i) {
        Bytes record(d88::SectorHeaderSize, 0xEE);
        putLE16(record, d88::SectorCountOffset, 0xFFFF);
        putLE16(record, d88::DataSizeOffset, 0);
        append(image, record);
    }
    CountedBytes file(image);
    const ImageReport report = inspectThrough(file, false);
    ASSERT_EQ(report.disks.size(), 11u) << "the bytes after them make a disk too";
    EXPECT_EQ(report.disks[0].tolvcut.kind, VerdictKind::NoLabelSector);
    EXPECT_EQ(file.bytesRead(), static_cast<std::int64_t>(image.size()));
    EXPECT_FALSE(file.readTwice());
    EXPECT_LT(file.reads.size(), 40u);
}

// A file of 3 GB: a disk of 2 GB, then one of 1 GB that starts within what
// D88 positions reach and ends past it. The chain is read as far as the
// reader reaches, the second disk is cut off there, and one warning says
// that the rest of the file is not read.
TEST(ImageWindow, AFileBeyondTheReadersReach) {
    constexpr std::int64_t Size = 3'000'000'000;
    constexpr std::int64_t Second = 2'000'000'000;
    CountedBytes file(Size);
    for (const auto& [at, size] : {std::pair{std::int64_t{0}, Second}, {Second, Size - Second}}) {
        Bytes header(d88::DiskHeaderSize, 0);
        putLE32(header, d88::DiskSizeOffset, static_cast<std::uint32_t>(size));
        file.put(at, header);
    }
    const ImageReport report = inspectThrough(file, false);
    EXPECT_EQ(report.size, Size);
    ASSERT_EQ(report.disks.size(), 2u);
    EXPECT_EQ(report.disks[1].bytesPresent, std::int64_t{0x7FFFFFFF} - Second);
    const auto beyond =
        std::find_if(report.problems.begin(), report.problems.end(),
                     [](const Problem& p) { return p.code == ProblemCode::BeyondReach; });
    ASSERT_NE(beyond, report.problems.end());
    EXPECT_EQ(&*beyond, &report.problems.back()) << "after the disks' problems";
    EXPECT_EQ(severityName(problemKind(beyond->code).severity), std::string("warning"));
    EXPECT_FALSE(beyond->disk.has_value());
    EXPECT_EQ(beyond->offset, std::int64_t{0x7FFFFFFF});
    EXPECT_EQ(beyond->message,
              "the file holds 3000000000 bytes, of which D88 positions reach the first "
              "2147483647: the 852516353 bytes after them are not read");
    EXPECT_TRUE(hasProblem(report, ProblemCode::DiskPastEnd, "size field 1000000000"));
    EXPECT_EQ(file.bytesRead(), 2 * d88::DiskHeaderSize);
}

// A disk whose size field reaches past the bytes D88 positions reach: those
// bytes the file may hold, and then the message says where the disk ends
// against both.
TEST(ImageWindow, ADiskPastTheReach) {
    struct Case {
        const char* what;
        std::int64_t size;  // of the file
        std::int64_t disk;  // where disk 1 starts
        std::int64_t end;   // where its size field ends it
        std::string says;   // disk-past-end's message
    };
    const Case cases[] = {
        {"the file holds the disk", 3'000'000'000, 2'000'000'000, 3'000'000'000,
         "size field 1000000000 reaches 852516353 bytes past the 2,147,483,647 bytes D88 "
         "positions reach; 147483647 bytes of the disk lie within them"},
        {"the file ends in the disk, past the reach", 2'200'000'000, 2'000'000'000, 3'000'000'000,
         "size field 1000000000 reaches 852516353 bytes past the 2,147,483,647 bytes D88 "
         "positions reach, 800000000 of them past the end of the file; 147483647 bytes of the "
         "disk lie within them"},
        {"the file ends in the disk, before the reach", 2'100'000'000, 2'000'000'000, 2'147'483'647,
         "size field 147483647 reaches 47483647 bytes past the end of the file; 100000000 bytes "
         "of the disk are present"},
        {"the file ends in the disk, at the reach", 2'147'483'647, 2'000'000'000, 2'147'483'648,
         "size field 147483648 reaches 1 byte past the end of the file; 147483647 bytes of the "
         "disk are present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedBytes file(c.size);
        for (const auto& [at, size] :
             {std::pair{std::int64_t{0}, c.disk}, {c.disk, c.end - c.disk}}) {
            Bytes header(d88::DiskHeaderSize, 0);
            putLE32(header, d88::DiskSizeOffset, static_cast<std::uint32_t>(size));
            file.put(at, header);
        }
        const ImageReport report = inspectThrough(file, false);
        ASSERT_EQ(report.disks.size(), 2u);
        const auto past =
            std::find_if(report.problems.begin(), report.problems.end(),
                         [](const Problem& p) { return p.code == ProblemCode::DiskPastEnd; });
        ASSERT_NE(past, report.problems.end());
        EXPECT_EQ(past->disk, 1);
        EXPECT_EQ(past->message, c.says);
    }
}

// Disk 0's size field is 100 bytes short of its last record's end, so that
// the record's data runs into disk 1, whose first 100 bytes it shares:
// tolvcut reads those for the last file it cuts, and the window reads them
// once, for both disks.
TEST(ImageWindow, ARecordThatRunsPastItsDiskIntoTheNext) {
    Bytes first = writeDisk(syntheticSeriesDisk(1, 'A'));
    const std::size_t cut = 100;
    first.resize(first.size() - cut);
    putLE32(first, d88::DiskSizeOffset, static_cast<std::uint32_t>(first.size()));
    Bytes image = first;
    append(image, writeDisk(syntheticSeriesDisk(1, 'B')));
    CountedBytes file(image);
    const ImageReport report = inspectThrough(file, false);
    ASSERT_EQ(report.disks.size(), 2u);
    EXPECT_TRUE(
        hasProblem(report, ProblemCode::RecordPastEnd, "runs 100 bytes past the end of the disk"));
    const std::vector<PlannedFile>& files = report.disks[0].tolvcut.files;
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files.back().name, "MUS102");
    EXPECT_EQ(files.back().bytes, 4096);
    EXPECT_EQ(report.disks[1].tolvcut.kind, VerdictKind::Recognised);
    EXPECT_EQ(file.bytesRead(), static_cast<std::int64_t>(image.size()));
    EXPECT_FALSE(file.readTwice());
}

}  // namespace
