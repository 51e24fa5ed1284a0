// Two images compared: a fixture for each kind of difference, the pairing of
// records by address, the files tolvcut would cut from both sides and which
// side the text recommends, and the JSON document read back. The expected
// differences come from how each fixture was made, and the bytes of the
// files from the images themselves, walked here record by record.

#include "inspection/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "d88info/comparisonjson.h"
#include "d88info/comparisontext.h"
#include "inspection/asciitext.h"
#include "inspection/inspection.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

using namespace d88info;

namespace {

// Keys in the order the document holds them.
using Json = nlohmann::ordered_json;

// Both images inspected and compared; the reports live as long as the
// comparison that refers to them.
struct Compared {
    Compared(Bytes imageA, Bytes imageB)
        : a(std::move(imageA)),
          b(std::move(imageB)),
          reportA(inspectImage("a.d88", a.data(), a.size(), false)),
          reportB(inspectImage("b.d88", b.data(), b.size(), false)),
          comparison(compareImages(reportA, ImageBytes{a.data(), a.size()}, reportB,
                                   ImageBytes{b.data(), b.size()})) {}

    Json json() const { return Json::parse(renderComparisonJson(comparison)); }
    std::string text() const { return renderComparisonText(comparison); }

    Bytes a;
    Bytes b;
    ImageReport reportA;
    ImageReport reportB;
    ImageComparison comparison;
};

// A difference as the JSON states it: slot, C, H, R, N (-1 for null), what.
using Entry = std::tuple<int, int, int, int, int, std::string>;

std::vector<Entry> entries(const Json& differences) {
    std::vector<Entry> found;
    const auto number = [](const Json& value) { return value.is_null() ? -1 : value.get<int>(); };
    for (const Json& d : differences) {
        found.emplace_back(number(d["slot"]), number(d["c"]), number(d["h"]), number(d["r"]),
                           number(d["n"]), d["what"].get<std::string>());
    }
    return found;
}

// The image's own bytes, read here without the reader: little-endian
// fields, the track table of the first disk, and the records of a track one
// after another.
std::size_t field(const Bytes& image, std::size_t at, int size) {
    std::size_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | image.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// The file offset of the header of record R `r` in slot `slot` of the first disk.
std::size_t recordOffset(const Bytes& image, int slot, int r) {
    std::size_t at = field(image, 0x20 + 4 * static_cast<std::size_t>(slot), 4);
    const std::size_t count = field(image, at + 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (image.at(at + 2) == r) {
            return at;
        }
        at += 16 + field(image, at + 0xE, 2);
    }
    ADD_FAILURE() << "no R " << r << " in slot " << slot;
    return 0;
}

// What tolvcut writes from a whole music track: R 1 to 16, 256 bytes each.
Bytes musicTrack(const Bytes& image, int slot) {
    Bytes bytes;
    for (int r = 1; r <= 16; ++r) {
        const std::size_t data = recordOffset(image, slot, r) + 16;
        bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(data),
                     image.begin() + static_cast<std::ptrdiff_t>(data + 256));
    }
    return bytes;
}

// A disk of two formatted slots, 16 sectors of 256 bytes each.
DiskLayout plainDisk() {
    DiskLayout disk;
    disk.name = "PLAIN";
    for (int slot = 0; slot < 2; ++slot) {
        disk.tracks[slot] = formattedTrack(slot, 16, 1, [slot](int r) {
            return Bytes(256, static_cast<std::uint8_t>(slot * 16 + r));
        });
    }
    return disk;
}

Bytes changed(DiskLayout disk, const std::function<void(DiskLayout&)>& change) {
    change(disk);
    return writeDisk(disk);
}

// `image` (one disk) with the disk's size in every slot of no track.
Bytes slotsOfDiskSize(Bytes image) {
    const std::size_t size = field(image, diskSizeField(0), 4);
    for (int slot = 0; slot < 164; ++slot) {
        if (field(image, trackTableField(0, slot), 4) == 0) {
            putLE32(image, trackTableField(0, slot), static_cast<std::uint32_t>(size));
        }
    }
    return image;
}

SectorRecord& record(DiskLayout& disk, int slot, int r) {
    for (SectorRecord& record : disk.tracks.at(slot)) {
        if (record.r == r) {
            return record;
        }
    }
    throw std::out_of_range("no such record");
}

struct KindCase {
    const char* what;
    std::function<void(DiskLayout&)> changeA;
    std::function<void(DiskLayout&)> changeB;
    std::vector<Entry> expected;
};

std::vector<KindCase> kindCases() {
    const auto none = [](DiskLayout&) {};
    const auto eraseR3 = [](DiskLayout& d) {
        auto& track = d.tracks[1];
        track.erase(track.begin() + 2);
    };
    const auto repeatR3 = [](int times) {
        return [times](DiskLayout& d) {
            auto& track = d.tracks[1];
            for (int i = 0; i < times; ++i) {
                SectorRecord again = track[2];
                again.data.assign(256, static_cast<std::uint8_t>(0x40 + i));
                track.push_back(again);
            }
        };
    };
    const auto interleave = [](DiskLayout& d) {
        auto& track = d.tracks[1];
        std::stable_partition(track.begin(), track.end(),
                              [](const SectorRecord& record) { return record.r % 2 == 1; });
    };
    return {
        {"data",
         none,
         [](DiskLayout& d) { record(d, 1, 3).data[5] ^= 1; },
         {{1, 0, 1, 3, 1, "data"}}},
        {"status",
         none,
         [](DiskLayout& d) { record(d, 1, 3).status = 0xA0; },
         {{1, 0, 1, 3, 1, "status"}}},
        {"deleted",
         none,
         [](DiskLayout& d) { record(d, 1, 3).deletedMark = 0x10; },
         {{1, 0, 1, 3, 1, "deleted"}}},
        // Another size: its bytes are then not compared.
        {"size",
         none,
         [](DiskLayout& d) { record(d, 1, 3).data.resize(128, 0xEE); },
         {{1, 0, 1, 3, 1, "size"}}},
        {"only-in-a", none, eraseR3, {{1, 0, 1, 3, 1, "only-in-a"}}},
        {"only-in-b", eraseR3, none, {{1, 0, 1, 3, 1, "only-in-b"}}},
        {"track-only-in-a",
         none,
         [](DiskLayout& d) { d.tracks.erase(1); },
         {{1, -1, -1, -1, -1, "track-only-in-a"}}},
        {"track-only-in-b",
         none,
         [](DiskLayout& d) {
             d.tracks[5] = formattedTrack(5, 16, 1, [](int) { return Bytes(256, 0); });
         },
         {{5, -1, -1, -1, -1, "track-only-in-b"}}},
        {"several at once, by slot and address",
         [](DiskLayout& d) { record(d, 1, 9).r = 20; },
         [](DiskLayout& d) {
             record(d, 0, 7).status = 0xB0;
             record(d, 0, 7).data[0] ^= 0xFF;
             record(d, 1, 2).deletedMark = 0x10;
         },
         {{0, 0, 0, 7, 1, "data"},
          {0, 0, 0, 7, 1, "status"},
          {1, 0, 1, 2, 1, "deleted"},
          {1, 0, 1, 9, 1, "only-in-b"},
          {1, 0, 1, 20, 1, "only-in-a"}}},
        // A repeated address pairs first with first: the second R 3 of B
        // holds other bytes than A's second, and A has a third.
        {"a repeated address",
         repeatR3(2),
         [repeatR3](DiskLayout& d) {
             repeatR3(1)(d);
             d.tracks[1].back().data[0] ^= 1;
         },
         {{1, 0, 1, 3, 1, "data"}, {1, 0, 1, 3, 1, "only-in-a"}}},
        {"the same records in another order",
         none,
         [](DiskLayout& d) { std::reverse(d.tracks[1].begin(), d.tracks[1].end()); },
         {}},
        // Stored R 1, 3, 5, ..., 15, 2, 4, ..., 16 on both sides: the
        // differences come by address, R 2 before R 3.
        {"an interleaved track, by address",
         interleave,
         [interleave](DiskLayout& d) {
             interleave(d);
             record(d, 1, 3).data[0] ^= 1;
             record(d, 1, 2).status = 0xB0;
             record(d, 1, 2).data[1] ^= 1;
         },
         {{1, 0, 1, 2, 1, "data"}, {1, 0, 1, 2, 1, "status"}, {1, 0, 1, 3, 1, "data"}}},
        {"no difference", none, none, {}},
    };
}

TEST(Comparison, EachKindOfDifference) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.what);
        const Compared compared(changed(plainDisk(), c.changeA), changed(plainDisk(), c.changeB));
        const Json document = compared.json();
        ASSERT_EQ(document["disks"].size(), 1u);
        EXPECT_EQ(entries(document["disks"][0]["differences"]), c.expected);
        EXPECT_EQ(document["identical"], c.expected.empty());
        EXPECT_EQ(document["disks"][0]["files"].size(), 0u) << "not a disk of the series";
    }
}

TEST(Comparison, TheValuesThatDifferInText) {
    struct Case {
        const char* what;
        Bytes a;
        Bytes b;
        std::vector<std::string> lines;  // each a line of the text
    };
    const Bytes whole = writeDisk(plainDisk());
    const Bytes cutInSlotZero(
        whole.begin(),
        whole.begin() + static_cast<std::ptrdiff_t>(recordOffset(whole, 0, 6) + 16 + 100));
    DiskLayout six;
    for (int slot = 0; slot < 6; ++slot) {
        six.tracks[slot] = formattedTrack(slot, 16, 1, [slot](int r) {
            return Bytes(256, static_cast<std::uint8_t>(slot * 16 + r));
        });
    }
    const Bytes sixTracks = writeDisk(six);
    const Bytes cutInHeader(
        sixTracks.begin(),
        sixTracks.begin() + static_cast<std::ptrdiff_t>(recordOffset(sixTracks, 0, 5) + 8));
    const Case cases[] = {
        {"other bytes, a status, a data size",
         changed(plainDisk(),
                 [](DiskLayout& d) {
                     record(d, 1, 4).data.back() ^= 1;
                     record(d, 1, 5).status = 0xB0;
                 }),
         changed(plainDisk(),
                 [](DiskLayout& d) {
                     SectorRecord& r4 = record(d, 1, 4);
                     r4.data[9] ^= 1;
                     r4.data[10] ^= 1;
                     record(d, 1, 6).data.resize(0);
                 }),
         {"  slot   1  C   0  H   1  R   4  N   1  data: 3 bytes differ, the first at byte 9",
          "  slot   1  C   0  H   1  R   5  N   1  status: A 0xB0 (data CRC error), B 0x00 "
          "(normal)",
          "  slot   1  C   0  H   1  R   6  N   1  data size: A 256, B 0", "disk 0: 3 differences",
          "they differ: 3 differences on 1 of 1 disk; 0 files tolvcut would cut differ"}},
        // The file ends 100 bytes into the data of B's last record: the bytes
        // it does not hold differ, and no others.
        {"B 100 bytes shorter",
         whole,
         Bytes(whole.begin(), whole.end() - 100),
         {"  slot   1  C   0  H   1  R  16  N   1  data: 100 bytes differ, the first at byte 156",
          "disk 0: 1 difference"}},
        {"A 1 byte shorter",
         Bytes(whole.begin(), whole.end() - 1),
         whole,
         {"  slot   1  C   0  H   1  R  16  N   1  data: 1 byte differs, at byte 255"}},
        // Cut 100 bytes into slot 0's R 6: the records after it, and all of
        // slot 1, are on the whole side alone, whichever side that is.
        {"B cut short inside slot 0",
         whole,
         cutInSlotZero,
         {"  slot   0  C   0  H   0  R   6  N   1  data: 156 bytes differ, the first at byte 100",
          "  slot   0  C   0  H   0  R   7  N   1  only in A",
          "  slot   1  C   0  H   1  R  16  N   1  only in A", "disk 0: 27 differences",
          "they differ: 27 differences on 1 of 1 disk; 0 files tolvcut would cut differ"}},
        {"A cut short inside slot 0",
         cutInSlotZero,
         whole,
         {"  slot   0  C   0  H   0  R   6  N   1  data: 156 bytes differ, the first at byte 100",
          "  slot   0  C   0  H   0  R   7  N   1  only in B",
          "  slot   1  C   0  H   1  R  16  N   1  only in B", "disk 0: 27 differences",
          "they differ: 27 differences on 1 of 1 disk; 0 files tolvcut would cut differ"}},
        // Cut 8 bytes into the header of slot 0's R 5, five whole tracks
        // after it: R 5 to 16 and every record of those tracks are on the
        // whole side alone, each a difference of its own.
        {"B cut inside a record header, whole tracks after",
         sixTracks,
         cutInHeader,
         {"  slot   0  C   0  H   0  R   5  N   1  only in A",
          "  slot   5  C   2  H   1  R  16  N   1  only in A", "disk 0: 92 differences",
          "they differ: 92 differences on 1 of 1 disk; 0 files tolvcut would cut differ"}},
        {"A cut inside a record header, whole tracks after",
         cutInHeader,
         sixTracks,
         {"  slot   0  C   0  H   0  R   5  N   1  only in B",
          "  slot   3  C   1  H   1  R   1  N   1  only in B", "disk 0: 92 differences",
          "they differ: 92 differences on 1 of 1 disk; 0 files tolvcut would cut differ"}},
        {"B of 1 byte", Bytes(2, 0), Bytes(1, 0), {"B  b.d88: 1 byte, 0 disks"}},
        // Some writers mark an empty slot with the disk's size: a slot as
        // absent as one of 0.
        {"A's empty slots marked with the disk's size",
         slotsOfDiskSize(whole),
         whole,
         {"the same: the same records and data on every disk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Compared(c.a, c.b).text();
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
        }
    }
}

TEST(Comparison, DisksPairedByIndex) {
    Bytes two = writeDisk(plainDisk());
    append(two, writeDisk(plainDisk()));
    const Compared compared(two, writeDisk(plainDisk()));
    const Json document = compared.json();
    EXPECT_EQ(document["diskCounts"], Json::array({2, 1}));
    ASSERT_EQ(document["disks"].size(), 2u);
    EXPECT_EQ(document["disks"][0]["differences"].size(), 0u);
    EXPECT_EQ(entries(document["disks"][1]["differences"]),
              (std::vector<Entry>{{0, -1, -1, -1, -1, "track-only-in-a"},
                                  {1, -1, -1, -1, -1, "track-only-in-a"}}));
    EXPECT_EQ(document["identical"], false);
    EXPECT_NE(compared.text().find("\ndisk 1: only in A, 2 tracks\n"), std::string::npos)
        << compared.text();

    // An empty disk more on B: no difference in any disk, yet another chain.
    Bytes extra = writeDisk(plainDisk());
    append(extra, writeDisk(DiskLayout{}));
    const Compared longer(writeDisk(plainDisk()), extra);
    const Json longerDocument = longer.json();
    EXPECT_EQ(longerDocument["diskCounts"], Json::array({1, 2}));
    ASSERT_EQ(longerDocument["disks"].size(), 2u);
    EXPECT_EQ(longerDocument["disks"][1]["differences"].size(), 0u);
    EXPECT_EQ(longerDocument["identical"], false);
    EXPECT_NE(longer.text().find("\ndisk 1: only in B, 0 tracks\n\nthey differ: 0 differences on "
                                 "1 of 2 disks; 0 files tolvcut would cut differ\n"),
              std::string::npos)
        << longer.text();

    // Equal images with no disk at all are the same.
    const Compared empty(Bytes{}, Bytes{});
    EXPECT_EQ(empty.json()["identical"], true);
    EXPECT_NE(empty.text().find("\nthe same: the same records and data on every disk\n"),
              std::string::npos);
}

// The bytes after the chain of disks: after the last disk's header and as
// far as its size field reaches, the whole file where it holds no disk.
TEST(Comparison, TheBytesAfterTheLastDisk) {
    const Bytes disk = writeDisk(plainDisk());
    const auto followedBy = [](Bytes bytes, const Bytes& tail) {
        append(bytes, tail);
        return bytes;
    };
    Bytes tail(20, 0x5A);
    Bytes otherTail = tail;
    for (std::size_t at : {5u, 6u, 9u}) {
        otherTail[at] ^= 1;
    }
    // A disk whose size field is 0 ends the chain at the end of its header.
    Bytes sizeZero = disk;
    putLE32(sizeZero, 0x1C, 0);
    Bytes sizeZeroOtherName = sizeZero;
    sizeZeroOtherName[0] = 'Q';  // in the header: not compared
    Bytes sizeZeroOtherTrack = sizeZero;
    sizeZeroOtherTrack[688 + 16 + 7] ^= 1;  // past the header: after the chain
    struct Case {
        const char* what;
        Bytes a;
        Bytes b;
        bool differ;
        std::int64_t bytesA;
        std::int64_t bytesB;
        std::string text;  // the line said of them, "" for none
    };
    const Case cases[] = {
        {"none on either side", disk, disk, false, 0, 0, ""},
        {"8 bytes appended to B", disk, followedBy(disk, Bytes(8, 0)), true, 0, 8,
         "after the last disk: A 0 bytes, B 8 bytes; 8 bytes differ, the first at byte 0"},
        {"the same 20 bytes on both", followedBy(disk, tail), followedBy(disk, tail), false, 20, 20,
         ""},
        {"20 bytes on both, 3 of them other", followedBy(disk, tail), followedBy(disk, otherTail),
         true, 20, 20,
         "after the last disk: A 20 bytes, B 20 bytes; 3 bytes differ, the first at byte 5"},
        {"one byte more on A", followedBy(disk, Bytes(2, 7)), followedBy(disk, Bytes(1, 7)), true,
         2, 1, "after the last disk: A 2 bytes, B 1 byte; 1 byte differs, at byte 1"},
        {"a disk of size field 0, another name", sizeZero, sizeZeroOtherName, false,
         static_cast<std::int64_t>(disk.size()) - 688, static_cast<std::int64_t>(disk.size()) - 688,
         ""},
        {"a disk of size field 0, another byte past its header", sizeZero, sizeZeroOtherTrack, true,
         static_cast<std::int64_t>(disk.size()) - 688, static_cast<std::int64_t>(disk.size()) - 688,
         "after the last disk: A 8704 bytes, B 8704 bytes; 1 byte differs, at byte 23"},
        {"no disk in either file, other bytes", Bytes(100, 1), Bytes(100, 2), true, 100, 100,
         "after the last disk: A 100 bytes, B 100 bytes; 100 bytes differ, the first at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Compared compared(c.a, c.b);
        const TrailingComparison& trailing = compared.comparison.trailing;
        EXPECT_EQ(trailing.bytesA, c.bytesA);
        EXPECT_EQ(trailing.bytesB, c.bytesB);
        EXPECT_EQ(trailing.differs(), c.differ);
        // In the JSON an entry of no slot and no address, the last disk pair's.
        const Json document = compared.json();
        std::vector<Entry> differences;
        for (const Json& pair : document["disks"]) {
            const std::vector<Entry> found = entries(pair["differences"]);
            differences.insert(differences.end(), found.begin(), found.end());
            EXPECT_TRUE(pair["files"].empty());
        }
        // Files without a disk, which the program does not compare, have no
        // disk pair to hold it: `identical` alone says it.
        const bool paired = !document["disks"].empty();
        const std::vector<Entry> trailingBytes = {{-1, -1, -1, -1, -1, "trailing-bytes"}};
        EXPECT_EQ(differences, c.differ && paired ? trailingBytes : std::vector<Entry>{});
        if (c.differ && paired) {
            EXPECT_EQ(document["disks"].back()["differences"].size(), 1u);
        }
        EXPECT_EQ(document["identical"], !c.differ);
        const std::string text = compared.text();
        if (c.differ) {
            EXPECT_NE(text.find("\n\n" + c.text + "\n\nthey differ: 0 differences on 0 of "),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(", and the bytes after the last disk; 0 files tolvcut would cut "
                                "differ\n"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text.find("after the last disk"), std::string::npos) << text;
            EXPECT_NE(text.find("\nthe same: "), std::string::npos) << text;
        }
    }
}

// Two disks with the same bytes can still read differently where a record
// runs past the end of its disk, into what follows.
TEST(Comparison, ADiskThatReadsBeyondItsEnd) {
    const auto image = [](std::uint8_t nameByte) {
        Bytes disk = writeDisk(plainDisk());
        const std::size_t last = disk.size() - (16 + 256);  // slot 1, R 16
        putLE16(disk, last + 0xE, 256 + 100);  // its data runs 100 bytes into the next disk
        Bytes next = writeDisk(plainDisk());
        next[5] = nameByte;  // the next disk's name, which is not compared
        append(disk, next);
        return disk;
    };
    const Compared compared(image('X'), image('Y'));
    const Json document = compared.json();
    EXPECT_EQ(entries(document["disks"][0]["differences"]),
              (std::vector<Entry>{{1, 0, 1, 16, 1, "data"}}));
    EXPECT_EQ(document["disks"][1]["differences"].size(), 0u);
    EXPECT_EQ(document["identical"], false);
}

// A slot whose offset lies inside the disk header holds no records to the
// inspection, and so none to the comparison: a byte changed in another
// track's data, which a listing from such an offset would take for a field
// of a record, is a difference of that track alone. On a disk whose track
// table has 160 entries, the 16 bytes after the table are no slots to
// either, and the first track, at 672, is compared as any other.
TEST(Comparison, OnlyTheRecordsTheInspectionLists) {
    const auto withSlot5At = [](std::uint32_t offset) {
        return [offset](Bytes& image) { putLE32(image, 0x20 + 5 * 4, offset); };
    };
    const auto shortTable = [](Bytes& image) {
        // Slots 160 to 163 taken out, every track 16 bytes earlier.
        image.erase(image.begin() + 672, image.begin() + 688);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const std::size_t at = 0x20 + 4 * slot;
            putLE32(image, at, static_cast<std::uint32_t>(field(image, at, 4) - 16));
        }
        putLE32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> patch;
        std::size_t byte;  // of slot 0's R 1 that B changes, which a listing from the offset reads
        std::size_t tracks;
        std::uint32_t unlisted;  // the offset of the one track not listed, or 0
    };
    const Case cases[] = {
        {"offset 28", withSlot5At(28), 4, 3, 28},
        {"offset 1", withSlot5At(1), 0, 3, 1},
        {"offset 687", withSlot5At(687), 0, 3, 687},
        {"a table of 160 entries", shortTable, 0, 2, 0},
    };
    DiskLayout disk = plainDisk();
    disk.name = "PLAIN DISK NAME";  // its bytes 5 and 6 a count from offset 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes a = writeDisk(disk);
        Bytes b = changed(disk, [&](DiskLayout& d) { record(d, 0, 1).data[c.byte] ^= 1; });
        c.patch(a);
        c.patch(b);
        const Compared compared(a, b);
        const std::vector<TrackReport>& tracks = compared.reportA.disks.at(0).tracks;
        ASSERT_EQ(tracks.size(), c.tracks);
        for (const TrackReport& track : tracks) {
            EXPECT_EQ(track.listed, track.offset != c.unlisted) << "slot " << track.slot;
        }
        EXPECT_EQ(entries(compared.json()["disks"][0]["differences"]),
                  (std::vector<Entry>{{0, 0, 0, 1, 1, "data"}}));
    }
}

// A disk compared with a copy of itself that differs in one data byte of a
// catalogued sector, read with a data CRC error, and in one renumbered
// record elsewhere: exactly those differences, and the file from the
// damaged sector differs.
TEST(Comparison, TwoDumpsOfAGameDisk) {
    const Bytes original = writeDisk(syntheticSeriesDisk(2, 'A'));
    Bytes a = original;
    const std::size_t damaged = recordOffset(a, 26, 6);  // MUS103's sixth sector
    a[damaged + 8] = 0xB0;                               // data CRC error
    a[damaged + 16 + 17] ^= 0x20;
    Bytes b = original;
    b[recordOffset(b, 0, 10) + 2] = 17;  // R 10 renumbered R 17
    const Compared compared(a, b);

    const Json document = compared.json();
    ASSERT_EQ(document["disks"].size(), 1u);
    const Json& disk = document["disks"][0];
    EXPECT_EQ(entries(disk["differences"]), (std::vector<Entry>{
                                                {0, 0, 0, 10, 1, "only-in-a"},
                                                {0, 0, 0, 17, 1, "only-in-b"},
                                                {26, 13, 0, 6, 1, "data"},
                                                {26, 13, 0, 6, 1, "status"},
                                            }));
    EXPECT_EQ(document["identical"], false);

    // The files as tolvcut would write them, from the images' own bytes.
    const std::vector<std::pair<std::string, int>> music = {
        {"MUS100", 23}, {"MUS101", 24}, {"MUS102", 25}, {"MUS103", 26}, {"MUS104", 27}};
    ASSERT_EQ(disk["files"].size(), 1 + music.size());
    EXPECT_EQ(disk["files"][0]["name"], "DRIVER");
    EXPECT_EQ(disk["files"][0]["same"], true);
    EXPECT_EQ(disk["files"][0]["bytesA"], 1536);
    for (std::size_t i = 0; i < music.size(); ++i) {
        const Json& file = disk["files"][i + 1];
        SCOPED_TRACE(music[i].first);
        EXPECT_EQ(file["name"], music[i].first);
        EXPECT_EQ(file["same"], musicTrack(a, music[i].second) == musicTrack(b, music[i].second));
        EXPECT_EQ(file["bytesA"], 4096);
        EXPECT_EQ(file["bytesB"], 4096);
    }
    EXPECT_EQ(disk["files"][4]["same"], false);

    // The damaged record of A's MUS103, where the bytes say it lies; B has none.
    EXPECT_EQ(disk["files"][4]["damageA"],
              Json::parse(R"([{"slot":26,"r":6,"record":5,"offset":)" + std::to_string(damaged) +
                          R"(,"code":"sector-status","what":"data CRC error"}])"));
    EXPECT_EQ(disk["files"][4]["damageB"], Json::array());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(disk["files"][i]["damageA"], Json::array()) << i;
    }
    const std::string text = compared.text();
    EXPECT_NE(text.find("  tolvcut  title 2, game disk A: 1 of 6 files differs\n"
                        "    MUS103 differs: A has a data CRC error in slot 26 R 6, B has none: "
                        "take it from B\n"),
              std::string::npos)
        << text;
}

// Which side the text and the JSON's `take` say to take a differing file
// from, where one side cuts it short or not at all; none where both read
// cleanly.
TEST(Comparison, TheSideToTakeAFileFrom) {
    const Bytes whole = writeDisk(syntheticSeriesDisk(1, 'A'));
    DiskLayout shortened = syntheticSeriesDisk(1, 'A');
    shortened.tracks[26].erase(shortened.tracks[26].begin() + 8);  // MUS101 stops at R 9
    const Compared shortOnB(whole, writeDisk(shortened));
    EXPECT_NE(shortOnB.text().find("  tolvcut  title 1, game disk A: 1 of 4 files differs\n"
                                   "    MUS101 differs: B cuts only 2048 of 4096 bytes, A cuts all "
                                   "4096 bytes: take it from A\n"),
              std::string::npos)
        << shortOnB.text();
    const Json file = shortOnB.json()["disks"][0]["files"][2];
    EXPECT_EQ(file["name"], "MUS101");
    EXPECT_EQ(file["same"], false);
    EXPECT_EQ(file["bytesB"], 2048);
    EXPECT_EQ(file["take"], "A");
    EXPECT_EQ(shortOnB.json()["disks"][0]["files"][1]["take"], "same");

    DiskLayout unlabelled = syntheticSeriesDisk(1, 'A');
    unlabelled.tracks[0][15].data[255] = 'Z';
    const Compared notOnA(writeDisk(unlabelled), whole);
    const std::string text = notOnA.text();
    EXPECT_NE(
        text.find("  tolvcut  A not recognised, B title 1, game disk A: 4 of 4 files differ\n"
                  "    DRIVER differs: A does not cut it, B cuts all 1536 bytes: take it from "
                  "B\n"),
        std::string::npos)
        << text;
    const Json files = notOnA.json()["disks"][0]["files"];
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0]["bytesA"], 0);
    EXPECT_EQ(files[0]["bytesB"], 1536);
    EXPECT_EQ(files[0]["take"], "B");
    // Which disk each side's files come from: B's alone is recognised.
    EXPECT_EQ(notOnA.json()["disks"][0]["tolvcutA"], nullptr);
    EXPECT_EQ(notOnA.json()["disks"][0]["tolvcutB"], (Json{{"title", 1}, {"disk", "A"}}));

    // Both clean, yet other bytes: no side to prefer.
    DiskLayout other = syntheticSeriesDisk(1, 'A');
    other.tracks[25][0].data[0] ^= 1;
    const Compared bothClean(whole, writeDisk(other));
    EXPECT_NE(bothClean.text().find("    MUS100 differs: both read cleanly, yet the bytes differ: "
                                    "neither can be preferred\n"),
              std::string::npos)
        << bothClean.text();
    EXPECT_EQ(bothClean.json()["disks"][0]["files"][1]["take"], "neither");

    // A side that cuts the file short is not taken over one that does not
    // cut it at all: neither is whole.
    const Compared shortAndNone(writeDisk(shortened), writeDisk(unlabelled));
    EXPECT_NE(shortAndNone.text().find("    MUS101 differs: A cuts only 2048 of 4096 bytes; B does "
                                       "not cut it: neither is whole and clean\n"),
              std::string::npos)
        << shortAndNone.text();
    EXPECT_EQ(shortAndNone.json()["disks"][0]["files"][2]["take"], "neither");
}

// Title 1's game disk A whose last track, MUS102's, holds R 1 to 15 and no
// count that ends a search in it: tolvcut's search for R 16 reads on past
// the disk, into the bytes `after` it. Its inspection finds warnings only.
Bytes searchingPastTheDisk(const Bytes& after) {
    DiskLayout disk = syntheticSeriesDisk(1, 'A');
    std::vector<SectorRecord>& track = disk.tracks.at(27);
    track.pop_back();
    for (SectorRecord& record : track) {
        record.sectorCount = 16;
    }
    track[0].sectorCount = 15;  // the listing ends after R 15
    Bytes image = writeDisk(disk);
    append(image, after);
    return image;
}

// The header of MUS102's R 16 (C 13 H 1, a count that ends the search), and
// its data.
Bytes lostRecord(const Bytes& data) {
    SectorRecord record;
    record.c = 13;
    record.h = 1;
    record.r = 16;
    record.data = data;
    record.dataSize = 256;
    return writeRecord(record, 16);
}

// Whether tolvcut would write the same files from both sides, where the
// disks' records alone do not tell it.
TEST(Comparison, TheFilesOfAGameDiskOnBothSides) {
    const auto withoutMus101 = [](DiskLayout& d) { d.tracks.erase(26); };
    // The next disk's header holds R 16 for the search: its name field is
    // the record's header, and the data runs on through the header's
    // reserved bytes, which differ, and which no comparison of a disk looks at.
    const auto nextDisk = [](std::uint8_t reserved) {
        Bytes disk = writeDisk(plainDisk());
        const Bytes header = lostRecord({});
        std::copy(header.begin(), header.begin() + 16, disk.begin());
        disk[0x12] = reserved;
        return disk;
    };
    struct Case {
        const char* what;
        Bytes a;
        Bytes b;
        std::vector<std::pair<std::string, bool>> same;  // every file, in order
        std::string said;  // the disk's tolvcut line and those after it
        bool identical = false;
        std::vector<std::string> bothDamaged = {};  // the files both read with errors
    };
    // MUS103's sixth sector read with a data CRC error, its bytes as the
    // failed read left them: the same on both sides.
    const auto failedRead = [](DiskLayout& d) {
        record(d, 26, 6).status = 0xB0;
        record(d, 26, 6).data[17] ^= 0x20;
    };
    const std::vector<std::pair<std::string, bool>> allSameOf2A = {
        {"DRIVER", true}, {"MUS100", true}, {"MUS101", true},
        {"MUS102", true}, {"MUS103", true}, {"MUS104", true}};
    const Case cases[] = {
        {"a file neither side cuts",
         changed(syntheticSeriesDisk(1, 'A'), withoutMus101),
         changed(syntheticSeriesDisk(1, 'A'),
                 [&](DiskLayout& d) {
                     withoutMus101(d);
                     record(d, 0, 10).data[0] ^= 1;
                 }),
         {{"DRIVER", true}, {"MUS100", true}, {"MUS101", true}, {"MUS102", true}},
         "  tolvcut  title 1, game disk A: the same 4 files\n"},
        {"MUS102 read on into other bytes after the disk",
         searchingPastTheDisk(lostRecord(Bytes(256, 0x11))),
         searchingPastTheDisk(lostRecord(Bytes(256, 0x22))),
         {{"DRIVER", true}, {"MUS100", true}, {"MUS101", true}, {"MUS102", false}},
         "disk 0: the same records\n  tolvcut  title 1, game disk A: 1 of 4 files differs\n"
         "    MUS102 differs: both read cleanly, yet the bytes differ: neither can be preferred\n"},
        {"MUS102 read on into the next disk's header, whose fields are not compared",
         searchingPastTheDisk(nextDisk(0)),
         searchingPastTheDisk(nextDisk(1)),
         {{"DRIVER", true}, {"MUS100", true}, {"MUS101", true}, {"MUS102", false}},
         "disk 0: the same records\n  tolvcut  title 1, game disk A: 1 of 4 files differs\n"
         "    MUS102 differs: both read cleanly, yet the bytes differ: neither can be preferred\n"
         "\nthey differ: 0 differences on 1 of 2 disks; 1 file tolvcut would cut differs\n"},
        {"the same bytes of a failed read on both sides",
         changed(syntheticSeriesDisk(2, 'A'), failedRead),
         changed(syntheticSeriesDisk(2, 'A'), failedRead),
         allSameOf2A,
         "\ndisk 0: the same records\n  tolvcut  title 2, game disk A: the same 6 files\n"
         "    MUS103: the same bytes, but both dumps read them with errors: neither is known "
         "good; dump again\n\nthe same: the same records and data on every disk\n",
         true,
         {"MUS103"}},
        // The same record of one side only failed: the sides differ in its
        // status, and B's copy is the one to take.
        {"a failed read on one side, the same bytes on both",
         changed(syntheticSeriesDisk(2, 'A'), failedRead),
         changed(syntheticSeriesDisk(2, 'A'),
                 [](DiskLayout& d) { record(d, 26, 6).data[17] ^= 0x20; }),
         allSameOf2A,
         "disk 0: 1 difference\n  slot  26  C  13  H   0  R   6  N   1  status: A 0xB0 (data CRC "
         "error), B 0x00 (normal)\n  tolvcut  title 2, game disk A: the same 6 files\n\nthey "
         "differ"},
        // A deleted-data mark is what the disk holds: no failed read.
        {"the same deleted-data mark on both sides",
         changed(syntheticSeriesDisk(2, 'A'),
                 [](DiskLayout& d) { record(d, 26, 6).deletedMark = 0x10; }),
         changed(syntheticSeriesDisk(2, 'A'),
                 [](DiskLayout& d) { record(d, 26, 6).deletedMark = 0x10; }),
         allSameOf2A,
         "B  b.d88: 26800 bytes, 1 disk\n\nthe same: the same records and data on every disk\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Compared compared(c.a, c.b);
        for (const ImageReport* report : {&compared.reportA, &compared.reportB}) {
            EXPECT_EQ(countProblems(*report, Severity::Error), 0u);
        }
        const Json document = compared.json();
        const Json& files = document["disks"][0]["files"];
        std::vector<std::pair<std::string, bool>> same;
        for (const Json& file : files) {
            same.emplace_back(file["name"].get<std::string>(), file["same"].get<bool>());
        }
        EXPECT_EQ(same, c.same);
        std::vector<std::string> bothDamaged;
        for (const Json& file : files) {
            if (file["bothDamaged"].get<bool>()) {
                bothDamaged.push_back(file["name"].get<std::string>());
            }
            // `take` keeps its meaning: the bytes alone.
            EXPECT_EQ(file["take"] == "same", file["same"].get<bool>());
        }
        EXPECT_EQ(bothDamaged, c.bothDamaged);
        EXPECT_EQ(document["identical"], c.identical);
        EXPECT_NE(compared.text().find(c.said), std::string::npos) << compared.text();
    }
}

// Both sides damaged: no side to take the file from.
TEST(Comparison, DamageOnBothSides) {
    const Bytes original = writeDisk(syntheticSeriesDisk(2, 'A'));
    Bytes a = original;
    const std::size_t r6 = recordOffset(a, 26, 6);
    a[r6 + 8] = 0xB0;  // data CRC error
    a[r6 + 16] ^= 1;
    Bytes b = original;
    b[recordOffset(b, 26, 7) + 7] = 0x10;  // a deleted-data mark, which is no damage
    b[recordOffset(b, 26, 8) + 8] = 0xE0;  // no address mark
    const Compared compared(a, b);
    EXPECT_NE(compared.text().find("    MUS103 differs: A has a data CRC error in slot 26 R 6; B "
                                   "has no address mark in slot 26 R 8: neither is whole and "
                                   "clean\n"),
              std::string::npos)
        << compared.text();
    const Json file = compared.json()["disks"][0]["files"][4];
    EXPECT_EQ(file["damageA"].size(), 1u);
    EXPECT_EQ(file["damageB"].size(), 1u);
    EXPECT_EQ(file["take"], "neither");
    EXPECT_EQ(file["bothDamaged"], true) << "B's missing address mark is a failed read";
}

TEST(Comparison, TheDocumentsKeys) {
    const Compared compared(writeDisk(plainDisk()), writeDisk(syntheticSeriesDisk(2, 'B')));
    const Json document = compared.json();
    std::vector<std::string> keys;
    for (const auto& item : document.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"compareSchema", "compare", "diskCounts", "disks",
                                              "identical"}));
    EXPECT_EQ(document["compareSchema"], 2);
    EXPECT_EQ(document["compare"], Json::array({"a.d88", "b.d88"}));
    const Json& disk = document["disks"][0];
    keys.clear();
    for (const auto& item : disk.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"index", "tolvcutA", "tolvcutB", "differences", "files"}));
    EXPECT_EQ(disk["tolvcutA"], nullptr);
    EXPECT_EQ(disk["tolvcutB"], (Json{{"title", 2}, {"disk", "B"}}));
    ASSERT_EQ(disk["files"].size(), 11u) << "B's files, though A is not of the series";
    keys.clear();
    for (const auto& item : disk["files"][0].items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "same", "bytesA", "bytesB", "damageA",
                                              "damageB", "take", "bothDamaged"}));
    EXPECT_EQ(disk["files"][0]["bytesA"], 0);
    EXPECT_TRUE(disk["files"][0]["damageA"].is_array());
    keys.clear();
    for (const auto& item : disk["differences"][0].items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"slot", "c", "h", "r", "n", "what"}));
}

}  // namespace

namespace {

// Two disks a side, their tracks stored from R 16 down to R 1; on B every
// record's data differs and R 1 to 4 of slot 0 have a CRC error besides:
// 36 differences a disk, listed in address order, not in stored order.
Bytes everyRecordChanged(bool changed) {
    DiskLayout disk = plainDisk();
    for (auto& [slot, track] : disk.tracks) {
        std::reverse(track.begin(), track.end());
        for (SectorRecord& record : track) {
            if (changed) {
                record.data[0] ^= 0xFF;
                record.status = slot == 0 && record.r <= 4 ? 0xB0 : 0;
            }
        }
    }
    Bytes image = writeDisk(disk);
    append(image, writeDisk(disk));
    return image;
}

}  // namespace

TEST(Comparison, TheListOfDifferencesIsBounded) {
    const Bytes a = everyRecordChanged(false);
    const Bytes b = everyRecordChanged(true);
    const ImageReport reportA = inspectImage("a.d88", a.data(), a.size(), false);
    const ImageReport reportB = inspectImage("b.d88", b.data(), b.size(), false);
    const auto compare = [&](std::size_t room) {
        return compareImages(reportA, ImageBytes{a.data(), a.size()}, reportB,
                             ImageBytes{b.data(), b.size()}, room);
    };
    const ImageComparison whole = compare(MaxListedDifferences);
    std::vector<Entry> all;
    const Json wholeDocument = Json::parse(renderComparisonJson(whole));
    for (const DiskComparison& disk : whole.disks) {
        ASSERT_EQ(disk.differences.size(), 36u);
        ASSERT_EQ(disk.unlisted, 0u);
        const auto listed =
            entries(wholeDocument["disks"][static_cast<std::size_t>(disk.index)]["differences"]);
        all.insert(all.end(), listed.begin(), listed.end());
    }
    ASSERT_EQ(all[0], (Entry{0, 0, 0, 1, 1, "data"}));
    ASSERT_EQ(all[1], (Entry{0, 0, 0, 1, 1, "status"}));
    // The room runs out before, within and after a disk's list, and in the
    // middle of a record's two entries.
    const std::size_t rooms[] = {0, 1, 2, 3, 17, 35, 36, 37, 71, 72, 73};
    for (const std::size_t room : rooms) {
        SCOPED_TRACE(room);
        const ImageComparison comparison = compare(room);
        const Json document = Json::parse(renderComparisonJson(comparison));
        const std::string text = renderComparisonText(comparison);
        std::vector<Entry> listed;
        std::size_t unlisted = 0;
        for (const DiskComparison& disk : comparison.disks) {
            const Json& pair = document["disks"][static_cast<std::size_t>(disk.index)];
            const auto some = entries(pair["differences"]);
            listed.insert(listed.end(), some.begin(), some.end());
            EXPECT_EQ(disk.differenceCount(), 36u);
            EXPECT_EQ(pair.contains("unlisted"), disk.unlisted > 0);
            if (disk.unlisted > 0) {
                EXPECT_EQ(pair["unlisted"], disk.unlisted);
                EXPECT_NE(text.find(concat("  ", disk.unlisted,
                                           disk.unlisted == 1 ? " difference" : " differences",
                                           " more not listed: the comparison lists at most 16384 "
                                           "differences\n")),
                          std::string::npos)
                    << text;
            }
            unlisted += disk.unlisted;
            EXPECT_NE(text.find(concat("\ndisk ", disk.index, ": 36 differences\n")),
                      std::string::npos)
                << text;
        }
        const std::size_t kept = std::min<std::size_t>(room, all.size());
        EXPECT_EQ(listed,
                  std::vector<Entry>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept)));
        EXPECT_EQ(unlisted, all.size() - kept);
        EXPECT_EQ(document["identical"], false);
        EXPECT_NE(text.find("\nthey differ: 72 differences on 2 of 2 disks;"), std::string::npos)
            << text;
    }
}
