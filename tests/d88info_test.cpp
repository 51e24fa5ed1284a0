// The inspector on images made in code: one fixture for each problem code,
// tolvcut's verdicts on the series' disks and on the disks that just miss,
// the JSON document read back, and the real images from other tools.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "d88info/commandline.h"
#include "d88info/jsonreport.h"
#include "d88info/program.h"
#include "d88info/recorddump.h"
#include "d88info/textreport.h"
#include "image/d88layout.h"
#include "inspection/asciitext.h"
#include "inspection/filedamage.h"
#include "inspection/folderstate.h"
#include "inspection/inspection.h"
#include "inspection/listedrecords.h"
#include "inspection/memorybytes.h"
#include "inspection/problemcodes.h"
#include "tests/scratchdir.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

using namespace d88info;

namespace {

// Every call names the image "image.d88", and tests compare that name in the JSON and at the head
// of the text. The report stands for the bytes passed, which stay the caller's. Pass `listSectors`
// as true where a test reads the records of a track or the planned sectors of a file.
ImageReport inspect(const Bytes& image, bool listSectors = false) {
    return inspectImage("image.d88", image.data(), image.size(), listSectors);
}

// The pointers lead into `report.problems` and hold as long as that report does, so a test keeps
// the report in a variable before it reads a message. They come in the order of the report, which
// lets a test take the first entry as the first problem found. No match gives an empty vector.
std::vector<const Problem*> problemsWith(const ImageReport& report, ProblemCode code) {
    std::vector<const Problem*> found;
    for (const Problem& problem : report.problems) {
        if (problem.code == code) {
            found.push_back(&problem);
        }
    }
    return found;
}

// A disk of `tracks` formatted slots, 16 sectors of 256 bytes each.
DiskLayout formattedDisk(int tracks) {
    // The layout comes back unwritten so that a test can change records before writeDisk turns
    // them into bytes. With two tracks it is the plain disk most fixtures start from, and an
    // inspection of that one finds no problem at all.
    DiskLayout disk;
    disk.name = "PLAIN";
    for (int slot = 0; slot < tracks; ++slot) {
        // The filler differs from sector to sector, so a dump shows which record it came from:
        // slot 1 R 4 is filled with 1 * 16 + 4 = 20. The value is cut to a byte, so slot 15 R 16
        // wraps to 0. Size code 1 stands for 128 << 1 = 256 bytes, the length given here.
        disk.tracks[slot] = formattedTrack(slot, 16, 1, [slot](int r) {
            return Bytes(256, static_cast<std::uint8_t>(slot * 16 + r));
        });
    }
    return disk;
}

// Where a record of a disk written by writeDisk lies: tracks of 16 records of
// 256 bytes, one after another from the end of the header.
constexpr std::int64_t RecordSize = 16 + 256;
// Counted from the start of the disk, so it is a file offset for the first disk of an image alone.
// Record 1 of slot 0 lies at 688 + 272 = 960, and slot 1 starts at 688 + 16 * 272 = 5040. It no
// longer holds for records stored after one whose data length was changed.
constexpr std::int64_t recordAt(int slot, int record) {
    return d88::DiskHeaderSize + (slot * 16 + record) * RecordSize;
}

// Two checks from opposite sides: the list of promised codes is looked up in the table, then the
// table itself is walked for its form. A code renamed or given another severity fails the first. A
// code added to the table without a promise passes it, and has just the second to meet.
TEST(ProblemCodes, EveryCodeOfTheTableHasItsNameAndSeverity) {
    // The codes users filter by, with the severity they were promised.
    const std::vector<std::pair<std::string, std::string>> promised = {
        {"disk-size-zero", "error"},
        {"disk-size-too-small", "error"},
        {"disk-past-end", "error"},
        {"trailing-bytes", "warning"},
        {"too-many-disks", "warning"},
        {"media-unknown", "warning"},
        {"track-offset-outside-disk", "error"},
        {"tracks-overlap", "error"},
        {"record-past-end", "error"},
        {"count-mismatch", "warning"},
        {"duplicate-sector", "warning"},
        {"size-mismatch", "warning"},
        {"sector-status", "warning"},
        {"deleted-data", "info"},
        {"address-mismatch", "info"},
        {"mixed-density", "warning"},
        {"density-unknown", "warning"},
        {"count-bytes-swapped", "warning"},
    };
    for (const auto& entry : promised) {
        const std::string& name = entry.first;
        const std::string& severity = entry.second;
        // The comparison is between a std::string and the table's name, so it compares the
        // characters and not two addresses.
        const auto kind = std::find_if(std::begin(ProblemKinds), std::end(ProblemKinds),
                                       [&](const ProblemKind& k) { return k.name == name; });
        // An absent code leaves `kind` at the end of the table, where the next line would read
        // past it. The ASSERT therefore ends the test instead of going on to the next name.
        ASSERT_NE(kind, std::end(ProblemKinds)) << name;
        EXPECT_EQ(severityName(kind->severity), severity) << name;
    }
    std::set<std::string> names;
    for (const ProblemKind& kind : ProblemKinds) {
        // Lower-case words joined by single hyphens, so that a code can be typed and filtered
        // without quoting. "disk-size-zero" matches; a capital, a digit, an underscore or a hyphen
        // at either end does not. The insertion into `names` on the next line fails for a name met
        // before.
        EXPECT_TRUE(std::regex_match(kind.name, std::regex("[a-z]+(-[a-z]+)*"))) << kind.name;
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name << " twice";
        EXPECT_GT(std::strlen(kind.meaning), 20u) << kind.name;
    }
}

// The manual page lists every code with its severity and its meaning.
TEST(ProblemCodes, TheManualPageListsThemAll) {
    // SOURCE_DIR is set by the build, so the page is read from the source tree whatever the
    // working directory. A file that cannot be opened leaves `page` empty, which the assertion
    // below tells apart from a page that lacks its entries.
    std::ifstream in(std::filesystem::path(SOURCE_DIR) / "man" / "d88info.1");
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    // As the page is written: minus signs escaped, lines joined.
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\\(aq)"), "'");
    // Joining the lines turns a request and its text into one searchable string: ".TP", a line end
    // and ".BR disk-size-zero" become ".TP .BR disk-size-zero". A meaning that is wrapped over
    // several lines of the page can then be found as the one string the table holds.
    page = std::regex_replace(page, std::regex("\n"), " ");
    for (const ProblemKind& kind : ProblemKinds) {
        // The entry is built from the table's name, severity and meaning, so a change of wording
        // in the table needs the same change in the manual page. Since the search is for the whole
        // entry, a code with the severity of another fails too.
        const std::string entry = std::string(".TP .BR ") + kind.name + " \" (" +
                                  severityName(kind.severity) + ")\" " + kind.meaning;
        EXPECT_NE(page.find(entry), std::string::npos) << "no entry " << entry;
    }
}

// One image and the one problem expected of it. The places are optional and compared as such:
// nullopt means the problem must carry no disk, slot, record or offset, not that the value is of
// no interest. The image is a function, so it is built when the case is run.
struct Fixture {
    const char* code;
    const char* severity;
    std::function<Bytes()> image;
    std::optional<std::int32_t> disk;
    std::optional<std::int32_t> slot;
    std::optional<std::int32_t> record;
    std::optional<std::int64_t> offset;
    // An empty string is found in any message, so a fixture that leaves this out checks the place
    // alone. The text also forms part of the case's name in jsonCases, where a reworded `says`
    // makes a case the recorded list does not know.
    const char* says = "";  // a part of the message
};

// The change is made before the disk is written, so offsets and the disk's size follow from the
// changed records. Use this for damage to a record's fields or data, and patched for damage to the
// header or to the length of the file, where the rest has to stay as it was.
Bytes damagedDisk(const std::function<void(DiskLayout&)>& damage, int tracks = 2) {
    DiskLayout disk = formattedDisk(tracks);
    damage(disk);
    return writeDisk(disk);
}

// The bytes are taken by value: the patch works on a copy, and the shared disk of plainDisk stays
// whole for the next case. Nothing is laid out anew, so after a resize the size field still says
// the old size, which is how a truncated disk is made.
Bytes patched(Bytes bytes, const std::function<void(Bytes&)>& patch) {
    patch(bytes);
    return bytes;
}

// Built at the first call and kept. Being a reference to one vector, it lets a test take begin()
// from one call and end() from another and still have a single range, as the truncated disk of the
// Chain tests does. Returned by value, the two would belong to different vectors.
const Bytes& plainDisk() {
    static const Bytes disk = writeDisk(formattedDisk(2));
    return disk;
}

// 688 + 32 * 272 = 9392 bytes. It is the value of the disk's size field, the offset right after
// the last record and the place where a second disk would start.
const std::int64_t PlainSize = static_cast<std::int64_t>(d88::DiskHeaderSize + 32 * RecordSize);

// The plain disk whose slot 0 says it holds 10 records of its 16, changed
// by `change`: records 10 to 15 are hidden from readers.
Bytes hiddenRecords(const std::function<void(DiskLayout&)>& change) {
    // The ten is written into every record of the track, not just the first, so that a search that
    // follows each record's own count stops there as well as the listing does. `change` runs
    // afterwards and can therefore raise a count again, as the dump by address does with record 9.
    return damagedDisk([&](DiskLayout& d) {
        for (SectorRecord& record : d.tracks[0]) {
            record.sectorCount = 10;
        }
        change(d);
    });
}

// `image` (one disk) with `gap` stored after the records of slot 0, before
// those of slot 1, which move up with the disk's size.
Bytes withGapAfterSlotZero(Bytes image, const Bytes& gap) {
    // Slot 1 starts at 5040, which is also where slot 0 ends, so the gap goes in between. The
    // fields changed below lie in the header, before this place, and have not moved when they are
    // written.
    const std::size_t at = static_cast<std::size_t>(recordAt(1, 0));
    image.insert(image.begin() + static_cast<std::ptrdiff_t>(at), gap.begin(), gap.end());
    // Slot 1 is the one entry corrected, so the image must hold no track in a later slot: its
    // offset would go on pointing where it lay before the gap. With 256 bytes of gap the entry
    // becomes 5296 and the size field 9648.
    putLE32(image, trackTableField(0, 1), static_cast<std::uint32_t>(at + gap.size()));
    putLE32(image, diskSizeField(0), static_cast<std::uint32_t>(image.size()));
    return image;
}

// `image`, one disk as writeDisk writes it, with a track table of 160
// entries, as some dumping tools write it: the 16 bytes of slots 160 to 163
// taken out, so that every track starts 16 bytes earlier, the first at 672.
Bytes withShortTrackTable(Bytes image) {
    // 164 - 160 = 4 entries of 4 bytes each, 16 bytes in all. They are cut from the end of the
    // header, so bytes 672 to 687 go and the entries of slots 0 to 159 keep their places.
    constexpr std::size_t Cut = d88::TrackSlots - 160;
    constexpr std::uint32_t Shift = Cut * d88::TrackTableEntrySize;
    const auto tableEnd = static_cast<std::ptrdiff_t>(d88::DiskHeaderSize);
    image.erase(image.begin() + tableEnd - Shift, image.begin() + tableEnd);
    // A 0 means that the slot has no track, so it stays 0; taking 16 from it would wrap round to
    // an offset near 4 GiB. The other entries follow their tracks: in the plain disk 688 becomes
    // 672 and 5040 becomes 5024.
    for (int slot = 0; slot < 160; ++slot) {
        const std::uint32_t offset = d88::readLE32(image.data() + trackTableField(0, slot));
        if (offset != 0) {
            putLE32(image, trackTableField(0, slot), offset - Shift);
        }
    }
    // The size has to shrink with the bytes, here from 9392 to 9376. Left as it was, the disk
    // would reach 16 bytes past the end of the file and the image would show a second problem.
    putLE32(image, diskSizeField(0), d88::readLE32(image.data() + diskSizeField(0)) - Shift);
    return image;
}

// `image` (one disk) with its slots of no track given the disk's size for
// an offset, as some writers mark an empty slot, all but those of `zero`.
Bytes withSlotsOfDiskSize(Bytes image, const std::vector<int>& zero = {}) {
    const std::uint32_t size = d88::readLE32(image.data() + diskSizeField(0));
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        if (d88::readLE32(image.data() + trackTableField(0, slot)) == 0 &&
            std::find(zero.begin(), zero.end(), slot) == zero.end()) {
            putLE32(image, trackTableField(0, slot), size);
        }
    }
    return image;
}

std::vector<Fixture> fixtures() {
    using std::nullopt;
    return {
        {"disk-size-zero", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { putLE32(b, diskSizeField(0), 0); }); }, 0,
         nullopt, nullopt, 0, "disks 1 to 63"},
        {"disk-size-too-small", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { putLE32(b, diskSizeField(0), 100); }); },
         0, nullopt, nullopt, 0, "next disk at offset 100"},
        {"disk-past-end", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() - 100); }); }, 0,
         nullopt, nullopt, 0, "reaches 100 bytes past the end of the file"},
        {"disk-past-end", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() - 1); }); }, 0, nullopt,
         nullopt, 0, "reaches 1 byte past the end of the file"},
        {"trailing-bytes", "warning",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() + 687); }); }, nullopt,
         nullopt, nullopt, PlainSize, "687 bytes"},
        {"trailing-bytes", "warning",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() + 1); }); }, nullopt,
         nullopt, nullopt, PlainSize, "1 byte after the last disk, too few"},
        {"too-many-disks", "warning",
         [] {
             Bytes bytes;
             for (int i = 0; i <= d88::MaxDisks; ++i) {
                 append(bytes, writeDisk(DiskLayout{}));
             }
             return bytes;
         },
         nullopt, nullopt, nullopt, 64 * d88::DiskHeaderSize, "65 disks"},
        {"media-unknown", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.mediaType = 0x55; }); }, 0, nullopt, nullopt,
         0, "0x55"},
        {"name-unterminated", "info",
         [] {
             // The name runs on over its terminator at 0x10.
             return patched(damagedDisk([](DiskLayout& d) { d.name = "0123456789ABCDEF"; }),
                            [](Bytes& b) { b[0x10] = 'G'; });
         },
         0, nullopt, nullopt, 0, "hold no zero byte"},
        {"short-track-table", "info", [] { return withShortTrackTable(plainDisk()); }, 0, nullopt,
         nullopt, 672, "takes slot 161 at offset 16 for a track"},
        {"track-offset-outside-disk", "error",
         [] {
             return patched(plainDisk(), [](Bytes& b) { putLE32(b, trackTableField(0, 5), 100); });
         },
         0, 5, nullopt, 100, "inside the 688-byte disk header"},
        {"track-offset-outside-disk", "error",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 6), static_cast<std::uint32_t>(b.size() + 1));
             });
         },
         0, 6, nullopt, PlainSize + 1, "at or beyond the disk size"},
        {"track-offset-disk-size", "info",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 6), static_cast<std::uint32_t>(b.size()));
             });
         },
         0, nullopt, nullopt, static_cast<std::int64_t>(trackTableField(0, 6)),
         "slot 6 holds the disk size, 9392, for a track offset: an empty slot as some writers "
         "mark them, listed as absent; tolvcut's reader takes it for a track at the disk's end"},
        {"track-offset-disk-size", "info",
         [] {
             return withSlotsOfDiskSize(plainDisk(), {8, 9, 11});
         },
         0, nullopt, nullopt, static_cast<std::int64_t>(trackTableField(0, 2)),
         "slots 2 to 7, 10, 12 to 163 hold the disk size, 9392, for a track offset: empty slots"},
        {"tracks-overlap", "error",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(recordAt(0, 1)));
             });
         },
         0, 0, 1, recordAt(0, 1), "reach into those of slot 1"},
        // Slot 0 says it holds 33 records: its listing runs on through slot 1
        // into slot 2, past slot 1's end, by its last record.
        {"tracks-overlap", "error",
         [] {
             return damagedDisk(
                 [](DiskLayout& d) {
                     for (SectorRecord& record : d.tracks[0]) {
                         record.sectorCount = 33;
                     }
                 },
                 3);
         },
         0, 0, 32, recordAt(2, 0), "the records of slot 0 reach into those of slot 2"},
        // Stored out of order: slot 1 from where slot 0 would be, slot 0
        // a record later. The track stored first reaches into the other.
        {"tracks-overlap", "error",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 0), static_cast<std::uint32_t>(recordAt(0, 1)));
                 putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(recordAt(0, 0)));
             });
         },
         0, 1, 1, recordAt(0, 1), "the records of slot 1 reach into those of slot 0"},
        // Slot 2 names slot 0's track: reported, not walked again.
        {"track-shared", "error",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 2), static_cast<std::uint32_t>(recordAt(0, 0)));
             });
         },
         0, 2, nullopt, recordAt(0, 0),
         "track offset 688 is where slot 0's track starts: one track for both, listed under "
         "slot 0"},
        // Slot 0's listing runs on to the disk's end (count-bytes-swapped):
        // slot 1 starts at its record 16, and is reported from its records.
        {"track-inside", "error",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (auto& track : d.tracks) {
                     for (SectorRecord& record : track.second) {
                         record.sectorCount = 0x1000;
                     }
                 }
             });
         },
         0, 1, nullopt, recordAt(1, 0),
         "track offset 5040 is where record 16 of slot 0's track starts: its records are that "
         "track's from there on, listed under slot 0"},
        {"tracks-out-of-order", "info",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 0), static_cast<std::uint32_t>(recordAt(1, 0)));
                 putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(recordAt(0, 0)));
             });
         },
         0, 1, nullopt, recordAt(0, 0), "before slot 0"},
        {"record-past-end", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() - 10); }); }, 0, 1, 15,
         recordAt(1, 15), "runs 10 bytes past the end of the file"},
        {"record-past-end", "error",
         [] { return patched(plainDisk(), [](Bytes& b) { b.resize(b.size() - 1); }); }, 0, 1, 15,
         recordAt(1, 15), "the data of record 15 runs 1 byte past the end of the file"},
        {"record-past-end", "error",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[1][0].sectorCount = 17; }); }, 0, 1,
         16, PlainSize, "header of record 16 runs past the end of the disk"},
        {"count-mismatch", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][3].sectorCount = 15; }); }, 0, 0,
         3, recordAt(0, 3), "sector count 15"},
        {"count-mismatch", "warning",
         [] {
             // A count that rises within the track: 2, then 3.
             DiskLayout disk;
             disk.tracks[0] = formattedTrack(0, 2, 1, [](int) { return Bytes(256, 0); });
             disk.tracks[0][1].sectorCount = 3;
             return writeDisk(disk);
         },
         0, 0, 1, d88::DiskHeaderSize + RecordSize, "sector count 3, the first record's is 2"},
        {"walk-past-track", "warning",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (std::size_t i = 1; i < 16; ++i) {
                     d.tracks[0][i].sectorCount = 20;
                 }
             });
         },
         0, 0, 15, recordAt(1, 0), "reads on"},
        {"walk-ends-early", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][5].sectorCount = 6; }); }, 0, 0, 6,
         recordAt(0, 6), "records 6 to 15"},
        {"walk-ends-early", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][14].sectorCount = 15; }); }, 0, 0,
         15, recordAt(0, 15),
         "tolvcut's search stops before record 15: record 15 of the track cannot be read"},
        {"sector-missing", "info",
         [] {
             return damagedDisk([](DiskLayout& d) { d.tracks[1].erase(d.tracks[1].begin() + 4); });
         },
         0, 1, nullopt, nullopt, "R 5"},
        {"sector-missing", "info",
         [] {
             return damagedDisk([](DiskLayout& d) { d.tracks[1].erase(d.tracks[1].begin() + 4); });
         },
         0, 1, nullopt, nullopt, "1 sector number missing between R 1 and R 16: R 5"},
        {"duplicate-sector", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][7].r = 3; }); }, 0, 0, 7,
         recordAt(0, 7), "as record 2"},
        // Next to the first: the addresses never go down.
        {"duplicate-sector", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][4].r = 4; }); }, 0, 0, 4,
         recordAt(0, 4), "C 0 H 0 R 4 N 1 again, as record 3 was"},
        {"size-mismatch", "warning",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 d.tracks[1].back().data.resize(128);  // the last: nothing moves after it
             });
         },
         0, 1, 15, recordAt(1, 15), "data size 128, size code 1 says 256"},
        {"sector-status", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][4].status = 0xB0; }); }, 0, 0, 4,
         recordAt(0, 4), "0xB0 (data CRC error)"},
        {"deleted-data", "info",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][1].deletedMark = 0x10; }); }, 0, 0,
         1, recordAt(0, 1), "deleted-data mark 0x10"},
        {"deleted-data", "info",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][2].status = 0x10; }); }, 0, 0, 2,
         recordAt(0, 2), "status 0x10"},
        {"address-mismatch", "info",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[1][0].h = 0; }); }, 0, 1, 0,
         recordAt(1, 0), "C 0 H 0 in slot 1"},
        {"cut-short", "warning",
         [] {
             DiskLayout disk = syntheticSeriesDisk(1, 'A');
             disk.tracks[26].erase(disk.tracks[26].begin() + 8);  // R 9
             return writeDisk(disk);
         },
         0, 26, nullopt, nullopt, "only 2048 of the 4096 bytes of MUS101"},
        {"cut-file-damaged", "warning",
         [] {
             DiskLayout disk = syntheticSeriesDisk(1, 'A');
             disk.tracks[26][6].status = 0xB0;
             return writeDisk(disk);
         },
         0, nullopt, nullopt, nullopt, "MUS101: 1 damaged record: slot 26 R 7 data CRC error"},
        {"no-disk", "warning", [] { return Bytes{}; }, nullopt, nullopt, nullopt, nullopt,
         "the file is empty"},
        {"no-disk", "warning", [] { return Bytes(100, 0x20); }, nullopt, nullopt, nullopt, nullopt,
         "100 bytes are fewer than a 688-byte disk header"},
        {"no-disk", "warning", [] { return Bytes(1, 0x20); }, nullopt, nullopt, nullopt, nullopt,
         "the file's 1 byte is fewer than a 688-byte disk header"},
        {"media-layout-mismatch", "warning",
         [] {
             DiskLayout disk;
             for (int slot = 0; slot < 2; ++slot) {
                 disk.tracks[slot] = formattedTrack(
                     slot, 8, 3, [](int r) { return Bytes(1024, static_cast<std::uint8_t>(r)); });
             }
             return writeDisk(disk);
         },
         0, nullopt, nullopt, 0, "8192 data bytes, more than the 6250 of a 2D track"},
        // The track that needs most, of all: here the last.
        {"media-layout-mismatch", "warning",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 d.tracks[1] = formattedTrack(1, 8, 3, [](int) { return Bytes(1024, 0); });
             });
         },
         0, nullopt, nullopt, 0,
         "media byte 0x00 (2D), but slot 1 holds 8192 data bytes, more than the 6250 of a 2D "
         "track: the layout fits 2HD"},
        // A track whose count is swapped needs what the listing of its 4,096
        // records takes in, no room of the medium's.
        {"media-layout-mismatch", "warning",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (SectorRecord& record : d.tracks[0]) {
                     record.sectorCount = 0x1000;
                 }
                 d.tracks[1] = formattedTrack(1, 7, 3, [](int) { return Bytes(1024, 0); });
             });
         },
         0, nullopt, nullopt, 0, "but slot 1 holds 7168 data bytes, more than the 6250 of a 2D"},
        {"records-hidden", "info", [] { return hiddenRecords([](DiskLayout&) {}); }, 0, 0, 10,
         recordAt(0, 10), "16 are stored before the next track: records 10 to 15"},
        // Hidden records are counted as far as a reader could take them for
        // the track's: of its C and H, of the size their N says, whole
        // before the next track.
        {"records-hidden", "info",
         [] { return hiddenRecords([](DiskLayout& d) { d.tracks[0][12].c = 1; }); }, 0, 0, 10,
         recordAt(0, 10), "12 are stored before the next track: records 10 to 11 are hidden"},
        {"records-hidden", "info",
         [] { return hiddenRecords([](DiskLayout& d) { d.tracks[0][13].h = 1; }); }, 0, 0, 10,
         recordAt(0, 10), "13 are stored before the next track: records 10 to 12 are hidden"},
        {"records-hidden", "info",
         [] {
             // N 25: 128 << 25 is past any int, and no data size says it.
             return hiddenRecords([](DiskLayout& d) {
                 d.tracks[0][14].n = 25;
                 d.tracks[0][14].data.clear();
             });
         },
         0, 0, 10, recordAt(0, 10),
         "14 are stored before the next track: records 10 to 13 are hidden"},
        {"records-hidden", "info",
         [] { return hiddenRecords([](DiskLayout& d) { d.tracks[0][11].data.resize(128); }); }, 0,
         0, 10, recordAt(0, 10), "11 are stored before the next track: record 10 is hidden"},
        {"records-hidden", "info",
         [] {
             // The last one's header says 512 bytes: they run into slot 1.
             return patched(hiddenRecords([](DiskLayout&) {}), [](Bytes& b) {
                 b[static_cast<std::size_t>(recordAt(0, 15)) + 3] = 2;
                 putLE16(b, static_cast<std::size_t>(recordAt(0, 15)) + 14, 512);
             });
         },
         0, 0, 10, recordAt(0, 10),
         "15 are stored before the next track: records 10 to 14 are hidden"},
        {"records-hidden", "info",
         [] {
             // N 8, the largest size code a data size holds: 32,768 bytes.
             DiskLayout disk;
             disk.tracks[0] = formattedTrack(0, 2, 1, [](int) { return Bytes(256, 0); });
             disk.tracks[0][0].sectorCount = 1;
             disk.tracks[0][1].n = 8;
             disk.tracks[0][1].data.assign(32768, 0xE5);
             return writeDisk(disk);
         },
         0, 0, 1, d88::DiskHeaderSize + RecordSize,
         "2 are stored before the disk's end: record 1 is hidden"},
        {"records-hidden", "info",
         [] {
             // The file ends where slot 1 would start: the disk's end, not a track.
             return patched(hiddenRecords([](DiskLayout&) {}),
                            [](Bytes& b) { b.resize(static_cast<std::size_t>(recordAt(1, 0))); });
         },
         0, 0, 10, recordAt(0, 10), "16 are stored before the disk's end: records 10 to 15"},
        {"mixed-density", "warning",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][3].density = 0x40; }); }, 0, 0, 3,
         recordAt(0, 3),
         "1 record of single density (FM, 0x40) and 15 of double density (MFM, 0x00)"},
        {"density-unknown", "warning",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (SectorRecord& record : d.tracks[1]) {
                     record.density = 0x01;
                 }
             });
         },
         0, 1, 0, recordAt(1, 0),
         "16 of the track's 16 records have a density byte that is neither 0x00 (MFM) nor 0x40 "
         "(FM), the first 0x01"},
        {"count-bytes-swapped", "warning",
         [] {
             // 16 stored high byte first in every record: each track's listing
             // runs on to the disk's end.
             return damagedDisk([](DiskLayout& d) {
                 for (auto& track : d.tracks) {
                     for (SectorRecord& record : track.second) {
                         record.sectorCount = 0x1000;
                     }
                 }
             });
         },
         0, 0, 0, recordAt(0, 0),
         "the first record says the track holds 4096 (0x1000) records: likely 16, stored high "
         "byte first"},
        {"deleted-status-disagree", "info",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][2].status = 0x10; }); }, 0, 0, 2,
         recordAt(0, 2), "mark 0x00 with status 0x10"},
        {"deleted-status-disagree", "info",
         [] { return damagedDisk([](DiskLayout& d) { d.tracks[0][3].deletedMark = 0x10; }); }, 0, 0,
         3, recordAt(0, 3), "mark 0x10 with status 0x00"},
    };
}

TEST(Problems, EachCodeIsFoundWithItsSeverityAndPlace) {
    std::set<std::string> covered;
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(std::string(fixture.code) + ": " + fixture.says);
        const ImageReport report = inspect(fixture.image());
        const auto kind =
            std::find_if(std::begin(ProblemKinds), std::end(ProblemKinds),
                         [&](const ProblemKind& k) { return k.name == std::string(fixture.code); });
        ASSERT_NE(kind, std::end(ProblemKinds));
        EXPECT_EQ(severityName(kind->severity), std::string(fixture.severity));
        const auto found = problemsWith(report, kind->code);
        const auto at = std::find_if(found.begin(), found.end(), [&](const Problem* p) {
            return p->disk == fixture.disk && p->slot == fixture.slot &&
                   p->record == fixture.record && p->offset == fixture.offset;
        });
        ASSERT_NE(at, found.end()) << renderText(report, {});
        EXPECT_NE((*at)->message.find(fixture.says), std::string::npos) << (*at)->message;
        covered.insert(fixture.code);
    }
    // A code whose image cannot be held in memory has its fixture where the
    // file is read as a sparse one (imagewindow_test.cpp).
    const std::set<std::string> coveredElsewhere = {
        "beyond-reach",             // more than 2 GiB: ImageWindow.AFileBeyondTheReadersReach
        "too-many-problems",        // Problems.AFileOfMoreProblemsThanKeptEndsWithTheLimit
        "too-many-records-walked",  // Problems.ADiskOfMoreRecordsThanWalkedEndsWithTheLimit
    };
    for (const ProblemKind& kind : ProblemKinds) {
        EXPECT_EQ(covered.count(kind.name) + coveredElsewhere.count(kind.name), 1u)
            << "no fixture for " << kind.name;
    }
}

// The counterpart of the fixtures: a check that is too eager fails here. The second image chains
// all eight disks of both titles, so the checks that look across disks are run as well, and even
// notes of severity info are not allowed.
TEST(Problems, ACleanDiskHasNone) {
    EXPECT_TRUE(inspect(plainDisk()).problems.empty()) << renderText(inspect(plainDisk()), {});
    Bytes sample;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    const ImageReport report = inspect(sample);
    EXPECT_TRUE(report.problems.empty()) << renderText(report, {});
}

// A disk whose 164 slots all name the one track of `records` records of
// `dataSize` bytes, C 0 H 0 N 0, R counting up from 0 and wrapping at 256.
Bytes everySlotAtOneTrack(int records, int dataSize) {
    DiskLayout disk;
    disk.name = "HOSTILE";
    for (int i = 0; i < records; ++i) {
        SectorRecord record;
        record.r = static_cast<std::uint8_t>(i & 0xFF);
        record.n = 0;
        record.data.assign(static_cast<std::size_t>(dataSize), 0xE5);
        disk.tracks[0].push_back(record);
    }
    Bytes image = writeDisk(disk);
    for (int slot = 1; slot < d88::TrackSlots; ++slot) {
        putLE32(image, trackTableField(0, slot), d88::DiskHeaderSize);
    }
    return image;
}

// The track is walked once: the problems of its records are found once,
// under slot 0, and each other slot is named once, with the same fields.
TEST(Problems, ATrackEverySlotNamesIsWalkedOnce) {
    constexpr int Records = 1000;
    const ImageReport report = inspect(everySlotAtOneTrack(Records, 128), true);
    ASSERT_EQ(report.disks.size(), 1u);
    const DiskReport& disk = report.disks[0];
    ASSERT_EQ(disk.tracks.size(), static_cast<std::size_t>(d88::TrackSlots));
    EXPECT_EQ(disk.sectorCount, std::int64_t{Records} * d88::TrackSlots);
    const auto duplicates = problemsWith(report, ProblemCode::DuplicateSector);
    EXPECT_EQ(duplicates.size(), static_cast<std::size_t>(Records - 256));
    const auto shared = problemsWith(report, ProblemCode::TrackShared);
    ASSERT_EQ(shared.size(), static_cast<std::size_t>(d88::TrackSlots - 1));
    for (const Problem* problem : shared) {
        EXPECT_EQ(problem->otherSlot, 0);
    }
    EXPECT_TRUE(problemsWith(report, ProblemCode::TracksOverlap).empty());
    for (const TrackReport& track : disk.tracks) {
        SCOPED_TRACE(track.slot);
        EXPECT_EQ(track.recordCount, Records);
        EXPECT_EQ(track.records.size(), track.slot == 0 ? std::size_t{Records} : 0u);
        EXPECT_EQ(track.sharedWith, track.slot == 0 ? std::nullopt : std::optional<int>(0));
    }
}

// A slot whose track a lower slot lists has its records dumped all the same,
// by their place in it.
TEST(Problems, ATrackTwoSlotsNameIsDumpedFromEither) {
    const Bytes image = everySlotAtOneTrack(4, 128);
    const ImageReport report = inspect(image, true);
    for (int slot : {0, 5}) {
        SCOPED_TRACE(slot);
        std::string text;
        std::string error;
        ASSERT_TRUE(
            dumpRecord(report, image.data(), image.size(), {0, slot, 3}, false, text, error))
            << error;
        EXPECT_NE(text.find(concat("disk 0 slot ", slot, " record 3")), std::string::npos) << text;
    }
}

// A track of 65,535 records of no data, each damaged and most a repeat:
// more problems than the inspection keeps. It ends with too-many-problems,
// having kept no more than the most.
TEST(Problems, AFileOfMoreProblemsThanKeptEndsWithTheLimit) {
    const ImageReport report = inspect(everySlotAtOneTrack(d88::MaxRecordsPerTrack, 0), true);
    ASSERT_EQ(report.problems.size(), MaxProblems);
    const Problem& last = report.problems.back();
    EXPECT_EQ(last.code, ProblemCode::TooManyProblems);
    EXPECT_EQ(last.disk, 0);
    EXPECT_NE(last.message.find("16384 problems found, the most d88info keeps"), std::string::npos)
        << last.message;
    EXPECT_EQ(problemsWith(report, ProblemCode::TooManyProblems).size(), 1u);
    EXPECT_EQ(report.disks.at(0).tracks.at(0).recordCount, d88::MaxRecordsPerTrack);
}

// Slot s starts at record 163 - s of one track of 65,535 records of no
// data: each slot's track starts before the last one walked, and holds it.
Bytes everySlotOneRecordEarlier() {
    Bytes image = everySlotAtOneTrack(d88::MaxRecordsPerTrack, 0);
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        const int record = d88::TrackSlots - 1 - slot;
        putLE32(image, trackTableField(0, slot),
                static_cast<std::uint32_t>(d88::DiskHeaderSize + record * d88::SectorHeaderSize));
    }
    return image;
}

// The walk of a disk stops before the track whose records would pass the
// most records walked, where it names the limit and the slot, even past the
// most problems kept; the tracks walked before it are reported, and no later
// one, so that the records a report keeps stay under the limit.
TEST(Problems, ADiskOfMoreRecordsThanWalkedEndsWithTheLimit) {
    const Bytes image = everySlotOneRecordEarlier();
    const ImageReport report =
        inspectImage("image.d88", image.data(), image.size(), true, RecordWalk::Bounded);
    const auto limits = problemsWith(report, ProblemCode::TooManyRecordsWalked);
    ASSERT_EQ(limits.size(), 1u);
    const DiskReport& disk = report.disks.at(0);
    std::int64_t walked = 0;
    for (const TrackReport& track : disk.tracks) {
        walked += track.recordCount;
    }
    // A comparison and a merge walk every track.
    const ImageReport whole = inspect(image, true);
    ASSERT_GT(whole.disks.at(0).tracks.size(), disk.tracks.size());
    const std::int64_t stoppedTrack = whole.disks.at(0).tracks.at(disk.tracks.size()).recordCount;
    EXPECT_LE(walked, MaxRecordsWalked);
    EXPECT_GT(walked + stoppedTrack, MaxRecordsWalked);
    EXPECT_EQ(limits[0]->slot, static_cast<std::int32_t>(disk.tracks.size()));
    EXPECT_EQ(limits[0]->disk, 0);
    EXPECT_NE(limits[0]->message.find(concat("the most d88info walks on one disk (",
                                             MaxRecordsWalked, "): slot ", disk.tracks.size())),
              std::string::npos)
        << limits[0]->message;
    EXPECT_EQ(severityName(problemKind(ProblemCode::TooManyRecordsWalked).severity),
              std::string("error"));
    EXPECT_TRUE(problemsWith(whole, ProblemCode::TooManyRecordsWalked).empty());
    EXPECT_EQ(whole.disks.at(0).tracks.size(), static_cast<std::size_t>(d88::TrackSlots));
}

// A track that starts inside the track walked before it is reported as a
// walk of it reports it: the same fields, records and problems as where
// that track is absent and this one walked.
TEST(Problems, ATrackInsideAnotherIsReportedAsItsWalk) {
    struct Case {
        const char* what;
        std::function<Bytes()> image;
        bool fromItsRecords;     // or walked, where its walk reads past them
        std::int32_t outer = 0;  // the slot walked
        std::int32_t inner = 1;  // the slot inside it
    };
    // Slot 1 at record `record` of slot 0, whose count is `count`; `then`
    // changes more of the image.
    const auto slotInside = [](int record, std::uint16_t count,
                               std::function<void(Bytes&)> then = nullptr) {
        return [=] {
            Bytes image = patched(plainDisk(), [&](Bytes& b) {
                putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(recordAt(0, record)));
                putLE16(b, static_cast<std::size_t>(recordAt(0, record)) + d88::SectorCountOffset,
                        count);
            });
            if (then) {
                then(image);
            }
            return image;
        };
    };
    const auto countOf = [](std::uint16_t count, int tracks) {
        return [=] {
            return damagedDisk(
                [count](DiskLayout& d) {
                    for (auto& track : d.tracks) {
                        for (SectorRecord& record : track.second) {
                            record.sectorCount = count;
                        }
                    }
                },
                tracks);
        };
    };
    const std::vector<Case> cases = {
        {"its count runs past the outer track", slotInside(1, 16), false},
        {"at the last record, past it", slotInside(15, 16), false},
        {"counts swapped, every listing to the disk's end", countOf(0x1000, 3), true},
        {"33 records through the next track", countOf(33, 3), false},
        {"a count of 0", slotInside(3, 0), true},
        {"4 records, the search going on past them", slotInside(3, 4), true},
        {"4 records, the search going on past the outer track", slotInside(12, 4), true},
        {"4 records, the search ending at the second",
         slotInside(
             3, 4,
             [](Bytes& b) {
                 putLE16(b, static_cast<std::size_t>(recordAt(0, 4)) + d88::SectorCountOffset, 2);
             }),
         true},
        {"the last record alone", slotInside(15, 1), true},
        {"its count runs past the disk's last track, to the disk's end",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 2), static_cast<std::uint32_t>(recordAt(1, 3)));
             });
         },
         true, 1, 2},
    };
    // The problems a walk of `slot` finds in its records.
    const auto ownProblems = [](const ImageReport& report, std::int32_t slot) {
        std::vector<std::pair<ProblemCode, std::string>> found;
        for (const Problem& p : report.problems) {
            if (p.slot == slot && p.code != ProblemCode::TrackInside &&
                p.code != ProblemCode::TracksOverlap && p.code != ProblemCode::TracksOutOfOrder &&
                p.code != ProblemCode::RecordsHidden) {
                found.emplace_back(p.code, concat(p.record.value_or(-1), " ", p.message));
            }
        }
        return found;
    };
    const auto trackOf = [](const ImageReport& report, std::int32_t slot) {
        const auto& tracks = report.disks.at(0).tracks;
        return *std::find_if(tracks.begin(), tracks.end(),
                             [slot](const TrackReport& t) { return t.slot == slot; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = c.image();
        Bytes walked = image;
        putLE32(walked, trackTableField(0, c.outer), 0);
        const ImageReport inside = inspect(image, true);
        const ImageReport alone = inspect(walked, true);
        const TrackReport a = trackOf(inside, c.inner);
        const TrackReport b = trackOf(alone, c.inner);
        ASSERT_EQ(a.inside.has_value(), c.fromItsRecords) << renderText(inside, {});
        if (a.inside) {
            EXPECT_EQ(a.inside->slot, c.outer);
        }
        EXPECT_FALSE(b.inside.has_value());
        EXPECT_EQ(a.recordCount, b.recordCount);
        EXPECT_EQ(a.end, b.end);
        EXPECT_EQ(std::tie(a.c.low, a.c.high, a.h.low, a.h.high, a.r.low, a.r.high),
                  std::tie(b.c.low, b.c.high, b.h.low, b.h.high, b.r.low, b.r.high));
        EXPECT_EQ(std::tie(a.dataBytes, a.neededBytes, a.dataSizeCount, a.moreDataSizes),
                  std::tie(b.dataBytes, b.neededBytes, b.dataSizeCount, b.moreDataSizes));
        EXPECT_EQ(a.dataSizes, b.dataSizes);
        const ListedRecords listedA = listedRecords(inside.disks.at(0), a);
        const ListedRecords listedB = listedRecords(alone.disks.at(0), b);
        EXPECT_EQ(a.records.empty(), a.inside.has_value());
        ASSERT_EQ(listedA.size(), listedB.size());
        for (std::size_t i = 0; i < listedA.size(); ++i) {
            EXPECT_EQ(std::memcmp(&listedA[i], &listedB[i], sizeof listedA[i]), 0) << i;
        }
        EXPECT_EQ(ownProblems(inside, c.inner), ownProblems(alone, c.inner))
            << renderText(inside, {}) << renderText(alone, {});
        EXPECT_EQ(inside.disks.at(0).tolvcut.files.size(), alone.disks.at(0).tolvcut.files.size());
    }
}

// The fixture for this code checks the first slot and the place. This test adds the other slot,
// which the report keeps in a field of its own, and that the pair is reported once and not again
// from the side of slot 1.
TEST(Problems, OverlapNamesBothTracks) {
    const ImageReport report = inspect(patched(plainDisk(), [](Bytes& b) {
        putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(recordAt(0, 1)));
    }));
    const auto overlaps = problemsWith(report, ProblemCode::TracksOverlap);
    ASSERT_EQ(overlaps.size(), 1u);
    EXPECT_EQ(overlaps[0]->slot, 0);
    EXPECT_EQ(overlaps[0]->otherSlot, 1);
}

TEST(Problems, StatusNamesAndTheDeletedMarkApart) {
    // Status 0x10 is a deleted mark, not a fault; other bytes are shown raw.
    for (int status : {0x10, 0xA0, 0xE0, 0xF0, 0x55}) {
        SCOPED_TRACE(status);
        const ImageReport report = inspect(damagedDisk(
            [&](DiskLayout& d) { d.tracks[0][0].status = static_cast<std::uint8_t>(status); }));
        // 0x10 yields no sector-status at all, since it is counted as deleted data. Each of the
        // other four yields one. 0x55 has no name among them and is shown as the raw byte with the
        // word unknown.
        const auto faults = problemsWith(report, ProblemCode::SectorStatus);
        ASSERT_EQ(faults.size(), status == 0x10 ? 0u : 1u);
        if (status == 0x55) {
            EXPECT_NE(faults[0]->message.find("0x55 (unknown)"), std::string::npos);
        }
    }
}

// The densities of a track's records, and its counts where one is another
// stored high byte first: each problem found where it is, and no other of
// these codes.
TEST(Problems, DensitiesAndSwappedCountsOfATrack) {
    // The first problem of a code in a slot, and how many there are.
    struct Expected {
        ProblemCode code;
        std::int32_t slot;
        std::int32_t record;
        const char* says;
        std::size_t times = 1;
    };
    struct Case {
        const char* what;
        std::function<void(DiskLayout&)> change;
        std::vector<Expected> expected;
    };
    const auto density = [](int slot, std::vector<std::size_t> records, std::uint8_t byte) {
        return [=](DiskLayout& d) {
            for (std::size_t i : records) {
                d.tracks[slot][i].density = byte;
            }
        };
    };
    const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Case cases[] = {
        {"a track of FM records", density(0, all, 0x40), {}},
        {"an FM record in an MFM track",
         density(0, {3}, 0x40),
         {{ProblemCode::MixedDensity, 0, 3,
           "1 record of single density (FM, 0x40) and 15 of double density (MFM, 0x00) in one "
           "track"}}},
        {"an FM record first in an MFM track",
         density(0, {0}, 0x40),
         {{ProblemCode::MixedDensity, 0, 0, "1 record of single density (FM, 0x40) and 15 of"}}},
        {"an FM track whose second half is MFM",
         density(0, {0, 1, 2, 3, 4, 5, 6, 7}, 0x40),
         {{ProblemCode::MixedDensity, 0, 8, "8 records of single density (FM, 0x40) and 8 of"}}},
        {"an FM track whose last records are MFM",
         density(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0x40),
         {{ProblemCode::MixedDensity, 1, 14, "14 records of single density (FM, 0x40) and 2 of"}}},
        {"a density byte of 0x01",
         density(0, {5}, 0x01),
         {{ProblemCode::DensityUnknown, 0, 5,
           "1 of the track's 16 records has a density byte that is neither 0x00 (MFM) nor 0x40 "
           "(FM), the first 0x01"}}},
        {"a track of density 0x80",
         density(1, all, 0x80),
         {{ProblemCode::DensityUnknown, 1, 0, "16 of the track's 16 records"}}},
        {"bytes 0x01 and 0xFF, and an FM record",
         [&](DiskLayout& d) {
             density(0, {4}, 0x01)(d);
             density(0, {6}, 0x40)(d);
             density(0, {9}, 0xFF)(d);
         },
         {{ProblemCode::MixedDensity, 0, 6, "1 record of single density (FM, 0x40) and 13 of"},
          {ProblemCode::DensityUnknown, 0, 4, "2 of the track's 16 records"}}},
        {"one record's count stored high byte first",
         [](DiskLayout& d) { d.tracks[0][5].sectorCount = 0x1000; },
         {{ProblemCode::CountMismatch, 0, 5,
           "sector count 4096, the first record's is 16: 4096 is 16 stored high byte first"}}},
        {"the first record's count stored high byte first",
         [](DiskLayout& d) { d.tracks[1][0].sectorCount = 0x1000; },
         {{ProblemCode::CountBytesSwapped, 1, 0,
           "holds 4096 (0x1000) records: likely 16, stored high byte first by a writer's fault; "
           "some readers take 16, tolvcut and d88info 4096"},
          {ProblemCode::CountMismatch, 1, 1,
           "sector count 16, the first record's is 4096: 4096 is 16 stored high byte first", 15}}},
        {"every count 0x1000",
         [](DiskLayout& d) {
             for (auto& track : d.tracks) {
                 for (SectorRecord& record : track.second) {
                     record.sectorCount = 0x1000;
                 }
             }
         },
         {{ProblemCode::CountBytesSwapped, 0, 0, "likely 16"},
          {ProblemCode::CountBytesSwapped, 1, 0, "likely 16"}}},
        {"every count 0x0800 in a track of 8",
         [](DiskLayout& d) {
             d.tracks[1].resize(8);
             for (SectorRecord& record : d.tracks[1]) {
                 record.sectorCount = 0x0800;
             }
         },
         {{ProblemCode::CountBytesSwapped, 1, 0, "holds 2048 (0x0800) records: likely 8"}}},
        // A low byte that is not 0 makes no count of 1 to 255 swapped.
        {"every count of slot 1 0x1001",
         [](DiskLayout& d) {
             for (SectorRecord& record : d.tracks[1]) {
                 record.sectorCount = 0x1001;
             }
         },
         {}},
    };
    const std::set<ProblemCode> codes = {ProblemCode::MixedDensity, ProblemCode::DensityUnknown,
                                         ProblemCode::CountBytesSwapped,
                                         ProblemCode::CountMismatch};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport report = inspect(damagedDisk(c.change));
        const std::string text = renderText(report, {false, false, true});
        std::map<std::pair<ProblemCode, std::int32_t>, std::vector<const Problem*>> found;
        for (const Problem& problem : report.problems) {
            if (codes.count(problem.code) != 0) {
                found[{problem.code, problem.slot.value_or(-1)}].push_back(&problem);
            }
        }
        EXPECT_EQ(found.size(), c.expected.size()) << text;
        for (const Expected& e : c.expected) {
            const auto at = found.find({e.code, e.slot});
            if (at == found.end()) {
                ADD_FAILURE() << "no " << problemKind(e.code).name << " in slot " << e.slot << "\n"
                              << text;
                continue;
            }
            const Problem& first = *at->second.front();
            EXPECT_EQ(at->second.size(), e.times) << text;
            EXPECT_EQ(first.record, e.record) << first.message;
            EXPECT_NE(first.message.find(e.says), std::string::npos) << first.message;
        }
    }
}

// A file too short for a disk header holds no disk, and no bytes after one.
TEST(Chain, AFileShorterThanAHeaderIsNoDiskAlone) {
    // 1 and 687 are the two ends of what is too short, as a header takes 688 bytes. The one
    // problem has to be no-disk: the same bytes must not be reported a second time as trailing,
    // either in the list or in the text.
    for (std::size_t size : {1u, 36u, 687u}) {
        SCOPED_TRACE(size);
        const ImageReport report = inspect(Bytes(size, 0));
        ASSERT_EQ(report.problems.size(), 1u) << renderText(report, {});
        EXPECT_EQ(report.problems[0].code, ProblemCode::NoDisk);
        EXPECT_EQ(renderText(report, {}).find("trailing-bytes"), std::string::npos);
    }
    // After a disk, as many bytes are trailing ones.
    Bytes disk = plainDisk();
    // 36 bytes is one of the lengths tried above. The difference is the disk before them, which
    // ends at 9392: the rest is now placed there as trailing bytes.
    disk.resize(disk.size() + 36);
    const ImageReport report = inspect(disk);
    const auto trailing = problemsWith(report, ProblemCode::TrailingBytes);
    ASSERT_EQ(trailing.size(), 1u);
    EXPECT_EQ(trailing[0]->offset, PlainSize);
}

// Walks the chain of disks through its ways of ending: past the 64 disks tolvcut reads, at a size
// field that leads nowhere, at the end of a truncated file, at sizes beyond 31 bits and with no
// disk at all. The list of disks says where the walk stopped, the problems say why.
TEST(Chain, ListsDisksPastTheDirectoryAndEndsWhereItMust) {
    Bytes bytes;
    for (int i = 0; i < d88::MaxDisks + 2; ++i) {
        append(bytes, writeDisk(syntheticSeriesDisk(2, 'C')));
    }
    const ImageReport report = inspect(bytes);
    ASSERT_EQ(report.disks.size(), 66u);
    // Index 63 is the 64th disk and the last that gets a verdict of its own. Disks 64 and 65 are
    // still listed, with a verdict that they are not read and the limit as the reason.
    EXPECT_EQ(report.disks[63].tolvcut.kind, VerdictKind::Recognised);
    for (int i : {64, 65}) {
        EXPECT_EQ(report.disks[static_cast<std::size_t>(i)].tolvcut.kind, VerdictKind::NotRead);
        EXPECT_NE(report.disks[static_cast<std::size_t>(i)].tolvcut.reason.find("first 64 disks"),
                  std::string::npos);
    }

    // A disk whose size field is 0 or too small is listed, and is the last.
    for (std::uint32_t size : {0u, 687u}) {
        // A full second disk follows, but its start is found through the size of the first. With 0
        // or 687 in that field the walk cannot go on, and `bytesPresent` takes the field's value
        // although the file holds much more.
        Bytes two = plainDisk();
        append(two, plainDisk());
        putLE32(two, diskSizeField(0), size);
        const ImageReport cut = inspect(two);
        ASSERT_EQ(cut.disks.size(), 1u) << size;
        EXPECT_EQ(cut.disks[0].sizeField, size);
        EXPECT_EQ(cut.disks[0].bytesPresent, size);
    }
    // A truncated disk: what the file holds of it.
    const ImageReport truncated = inspect(Bytes(plainDisk().begin(), plainDisk().end() - 1000));
    ASSERT_EQ(truncated.disks.size(), 1u);
    EXPECT_EQ(truncated.disks[0].bytesPresent, PlainSize - 1000);
    // Fields of 2^31 and more: out of the reader's reach, past the file's end.
    const ImageReport huge = inspect(patched(plainDisk(), [](Bytes& b) {
        // Both values have the top bit set. Taken as signed 32-bit numbers they would be negative
        // and could pass for offsets before the end of the file. The expectation of 0x90000000 as
        // the offset of the problem holds only if they are kept in something wider.
        putLE32(b, diskSizeField(0), 0xFFFFFFF0u);
        putLE32(b, trackTableField(0, 1), 0x90000000u);
    }));
    ASSERT_EQ(huge.disks.size(), 1u);
    EXPECT_EQ(problemsWith(huge, ProblemCode::DiskPastEnd).size(), 1u);
    const auto beyond = problemsWith(huge, ProblemCode::RecordPastEnd);
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_EQ(beyond[0]->slot, 1);
    EXPECT_EQ(beyond[0]->offset, 0x90000000);
    EXPECT_TRUE(inspect(Bytes(687, 0)).disks.empty());
    // An empty file holds no disk, and says nothing else.
    const ImageReport empty = inspect(Bytes{});
    ASSERT_EQ(empty.problems.size(), 1u);
    EXPECT_EQ(empty.problems[0].code, ProblemCode::NoDisk);
}

TEST(Chain, HeaderFieldsAsStored) {
    const ImageReport report = inspect(damagedDisk([](DiskLayout& d) {
        // The length is given because the name is meant as raw bytes: A, 0x83, 0x67, a backslash
        // and a quote. 0x67 is a printable g and stays. The backslash and the quote become \x5C
        // and \x22, so the text between the quotes can be read back without doubt.
        d.name = std::string("A\x83\x67\\\"", 5);
        d.writeProtect = 0x10;
        d.mediaType = 0x20;
    }));
    ASSERT_EQ(report.disks.size(), 1u);
    const DiskReport& disk = report.disks[0];
    EXPECT_EQ(disk.writeProtect, 0x10);
    EXPECT_EQ(disk.media, 0x20);
    const std::string text = renderText(report, {});
    EXPECT_NE(text.find("name           \"A\\x83g\\x5C\\x22\""), std::string::npos) << text;
    EXPECT_NE(text.find("0x20 (2HD)"), std::string::npos);
    EXPECT_NE(text.find("0x10 (protected)"), std::string::npos);
}

// A track table of 160 entries, the first track at 672 right after them: the
// 16 bytes after them are that track's first record header, which d88info
// reads no tracks from, while tolvcut's reader takes them for four more
// entries and the report says what it makes of them.
TEST(TrackTable, OfOneHundredAndSixtyEntries) {
    struct Case {
        const char* what;
        Bytes image;
        bool isShort;
        const char* says;  // a part of the short-track-table message
        int lastSlot;      // of the tracks listed
    };
    DiskLayout emptyFirst = formattedDisk(2);
    emptyFirst.tracks[0] = {SectorRecord{}};
    emptyFirst.tracks[0][0].sectorCount = 0;  // an empty track: one header that says so
    DiskLayout slot163 = formattedDisk(2);
    slot163.tracks[163] = formattedTrack(163, 16, 1, [](int) { return Bytes(256, 0xE5); });
    const Case cases[] = {
        // C 0 H 0 R 1 N 1 read as offset 16842752, the count 16 as offset 16,
        // the status as 0 and the data size 256 as 16777216: only 16 lies
        // within the disk.
        {"game disk 1A", withShortTrackTable(writeDisk(syntheticSeriesDisk(1, 'A'))), true,
         "(16842752, 16, 0, 16777216) are its first record's header, not tracks; tolvcut's "
         "reader reads 164 entries and takes slot 161 at offset 16 for a track: its verdict and "
         "its cut plan follow that reading",
         27},
        // The empty track's count is 0, and its data size: slots 161 and 163
        // are absent to tolvcut too.
        {"an empty first track", withShortTrackTable(writeDisk(emptyFirst)), true,
         "(16842752, 0, 0, 0) are its first record's header, not tracks; tolvcut's reader, "
         "which reads 164 entries, finds no track in them either",
         1},
        // A track inside the table is no sign of a shorter one.
        {"the first track at 680",
         patched(plainDisk(), [](Bytes& b) { putLE32(b, trackTableField(0, 0), 680); }), false, "",
         1},
        {"a track in slot 163", writeDisk(slot163), false, "", 163},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport report = inspect(c.image, true);
        ASSERT_EQ(report.disks.size(), 1u);
        const DiskReport& disk = report.disks[0];
        const auto notes = problemsWith(report, ProblemCode::ShortTrackTable);
        EXPECT_EQ(disk.tracks.back().slot, c.lastSlot);
        // A track table entry inside the header beside good tracks: still a
        // D88 image.
        EXPECT_TRUE(report.looksLikeD88);
        if (!c.isShort) {
            EXPECT_TRUE(notes.empty()) << notes[0]->message;
            continue;
        }
        ASSERT_EQ(notes.size(), 1u) << renderText(report, {});
        EXPECT_EQ(notes[0]->offset, 672);
        EXPECT_NE(notes[0]->message.find(c.says), std::string::npos) << notes[0]->message;
        // The first track is listed from 672, and no track from slots 160 on.
        EXPECT_EQ(disk.tracks.front().slot, 0);
        EXPECT_EQ(disk.tracks.front().offset, 672u);
        EXPECT_TRUE(disk.tracks.front().listed);
        EXPECT_EQ(disk.tracks.front().end, d88::ListingEnd::Complete);
        EXPECT_EQ(countProblems(report, Severity::Error) + countProblems(report, Severity::Warning),
                  0u)
            << renderText(report, {});
    }
    // tolvcut reads the game disk whole, as the verdict says.
    const ImageReport game = inspect(cases[0].image);
    ASSERT_EQ(game.disks[0].tolvcut.kind, VerdictKind::Recognised);
    ASSERT_EQ(game.disks[0].tolvcut.files.size(), 4u);
    for (const PlannedFile& file : game.disks[0].tolvcut.files) {
        EXPECT_EQ(file.bytes, file.expected) << file.name;
    }
    EXPECT_EQ(game.disks[0].tracks.front().recordCount, 16);
}

TEST(Escaping, NonPrintableAndNonAsciiBytesBecomeHex) {
    // The bytes stand at the edges of the printable range: 0x1F and 0x7F are escaped, the space
    // and 0x7E are not. The array is passed with its size, as the zero at index 3 would end a C
    // string. hexBytes uses two capital digits a byte and no separator.
    const std::uint8_t bytes[] = {'O', 'K', ' ', 0x00, 0x1F, 0x7F, 0x80, 0xFF, '\\', '"', '~'};
    EXPECT_EQ(escapeBytes(bytes, sizeof bytes), "OK \\x00\\x1F\\x7F\\x80\\xFF\\x5C\\x22~");
    EXPECT_EQ(hexBytes(bytes, 3), "4F4B20");
}

// Disks of the series that just miss, and what the verdict says about each:
// plainly no disk of the series (one line in the text), or one that may be a
// damaged disk of it (the reason in full).
struct NearMissCase {
    const char* what;
    std::function<void(DiskLayout&)> change;
    // The way the disk misses, as a value that a program can go by; `says` is a part of the
    // sentence for people. Several rows share NoLabelSector and differ in the sentence alone, so
    // both are compared.
    VerdictKind kind;
    const char* says;
    // True where nothing points to the series: no R 16, no track 0, no records, a foreign label
    // text. It is false once part of the evidence is there, such as a label at a wrong address, or
    // a known title with an unknown letter.
    bool notOfTheSeries;
};

// Goes by position and not by address: the sixteenth record of track 0, which holds R 16 on an
// untouched disk of the series. The record must still be there, so a case that removes it cannot
// use this afterwards.
SectorRecord& labelRecord(DiskLayout& disk) {
    return disk.tracks[0][15];
}

// Each change is made to title 1's disk A, by the test of the verdicts and again by jsonCases.
// There `what` becomes part of the case's name in the recorded list, so rewording it makes a new
// case and leaves the old name without one.
std::vector<NearMissCase> nearMissCases() {
    return {
        {"label with N 2", [](DiskLayout& d) { labelRecord(d).n = 2; }, VerdictKind::NoLabelSector,
         "track 0 has C 0 H 0 R 16 N 2 instead", false},
        {"label on another cylinder", [](DiskLayout& d) { labelRecord(d).c = 1; },
         VerdictKind::NoLabelSector, "track 0 has C 1 H 0 R 16 N 1 instead", false},
        {"label on head 1", [](DiskLayout& d) { labelRecord(d).h = 1; }, VerdictKind::NoLabelSector,
         "C 0 H 1 R 16 N 1", false},
        {"no R 16 at all", [](DiskLayout& d) { d.tracks[0].pop_back(); },
         VerdictKind::NoLabelSector, "track 0 holds 15 sectors, R 1 to 15", true},
        {"track 0 absent", [](DiskLayout& d) { d.tracks.erase(0); }, VerdictKind::NoLabelSector,
         "track 0 is absent", true},
        {"track 0 empty",
         [](DiskLayout& d) {
             // An empty track is stored as one record header with the count 0. Removing all
             // records would instead leave no track in the slot, which is the case above with its
             // own wording.
             d.tracks[0].resize(1);
             d.tracks[0][0].sectorCount = 0;
         },
         VerdictKind::NoLabelSector, "track 0 holds no records", true},
        {"label past where the search stops", [](DiskLayout& d) { d.tracks[0][3].sectorCount = 4; },
         VerdictKind::NoLabelSector, "it is record 15 of track 0, past where tolvcut's search",
         false},
        {"label sector without data", [](DiskLayout& d) { labelRecord(d).data.clear(); },
         VerdictKind::NoLabelSector, "holds no data", false},
        {"short label", [](DiskLayout& d) { labelRecord(d).data.resize(255); },
         VerdictKind::ShortLabel, "holds only 255 of its 256 bytes", false},
        {"label text changed",
         [](DiskLayout& d) { labelRecord(d).data = labelSector("TOLVANIK3 PC88 ", 'A'); },
         VerdictKind::UnknownTitle,
         "\"TOLVANIK3 PC88 \" at bytes 240..254 matches neither title's (\"TOLVANIK  PC88 \", "
         "\"TOLVANIK2 PC88 \")",
         true},
        {"label text in Shift_JIS",
         [](DiskLayout& d) {
             // The text is 17 bytes long, and the label has room for 15, at 240 to 254, before the
             // letter at 255. The verdict therefore shows it up to TOLVAN: four bytes of
             // Shift_JIS, five of "PC88 " and six more.
             labelRecord(d).data = labelSector("\x83\x67\x83\x8bPC88 TOLVANIK", 'A');
         },
         VerdictKind::UnknownTitle, "\"\\x83g\\x83\\x8BPC88 TOLVAN\" at", true},
        {"unknown letter",
         [](DiskLayout& d) { labelRecord(d).data = labelSector(SyntheticTitleLabel1, 'D'); },
         VerdictKind::UnknownLetter, "title 1's label, but the disk letter \"D\" (0x44)", false},
        {"lower-case letter",
         [](DiskLayout& d) { labelRecord(d).data = labelSector(SyntheticTitleLabel2, 'a'); },
         VerdictKind::UnknownLetter, "title 2's label, but the disk letter \"a\" (0x61)", false},
        // Track 0 alone, its records saying 16, the label missing: the disk
        // ends where R 16 would be, which a cut-off disk of the series shows.
        {"track 0 cut by the disk's end before R 16",
         [](DiskLayout& d) {
             // All later tracks have to go, so that the end of track 0 is also the end of the
             // disk. With another track behind it, the same 15 records are the case of no R 16 at
             // all, which is taken for a foreign disk.
             d.tracks.erase(std::next(d.tracks.begin()), d.tracks.end());
             d.tracks[0].pop_back();
             // The records must go on asking for a sixteenth, so that one is missing at the disk's
             // end. It is this promise, with the end of the data in its place, that makes the disk
             // one of the series that may have been cut off.
             for (SectorRecord& record : d.tracks[0]) {
                 record.sectorCount = 16;
             }
         },
         VerdictKind::NoLabelSector,
         "no label sector (C 0 H 0 R 16 N 1 on track 0); track 0 holds 15 sectors, R 1 to 15, and "
         "then the disk ends",
         false},
    };
}

// The verdict is checked as data and as text. No file may be planned for a disk that is not
// recognised, whatever the reason.
TEST(Verdict, SaysWhyADiskIsNotRecognised) {
    for (const NearMissCase& c : nearMissCases()) {
        SCOPED_TRACE(c.what);
        DiskLayout disk = syntheticSeriesDisk(1, 'A');
        c.change(disk);
        const ImageReport report = inspect(writeDisk(disk));
        ASSERT_EQ(report.disks.size(), 1u);
        const Verdict& verdict = report.disks[0].tolvcut;
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_NE(verdict.reason.find(c.says), std::string::npos) << verdict.reason;
        EXPECT_TRUE(verdict.files.empty());
        EXPECT_EQ(verdict.notOfTheSeries, c.notOfTheSeries);
        const std::string text = renderText(report, {});
        // The first form ends in a line break, so nothing may follow it on that line: the reason
        // is left out of the short text. The second has the whole reason behind its heading. Which
        // one is due depends on `notOfTheSeries` alone.
        const std::string line = c.notOfTheSeries
                                     ? std::string("  tolvcut        not a disk of the series\n")
                                     : "  tolvcut        not recognised: " + verdict.reason;
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

// The record that has R 16 but not the rest of the address is handed on with its place and fields,
// not just mentioned in the sentence. Here it is record 15 with N 2 in place of 1.
TEST(Verdict, NearMissesListTheRecordsOfR16) {
    DiskLayout disk = syntheticSeriesDisk(2, 'B');
    labelRecord(disk).n = 2;
    const Verdict verdict = inspect(writeDisk(disk)).disks[0].tolvcut;
    ASSERT_EQ(verdict.nearMisses.size(), 1u);
    EXPECT_EQ(verdict.nearMisses[0].record, 15);
    EXPECT_EQ(verdict.nearMisses[0].fields.n, 2);
}

TEST(Verdict, TheSeriesDisksAndWhatIsCutFromThem) {
    struct Expected {
        int title;
        char letter;
        std::vector<std::string> files;
    };
    // The names are in the order of the plan. Disks C and U are recognised too and have nothing to
    // cut, so their empty lists are a result and not a failure. Both titles use the same names for
    // their files.
    const Expected expected[] = {
        {1, 'A', {"DRIVER", "MUS100", "MUS101", "MUS102"}},
        {1, 'B', {"MUS200", "MUS201"}},
        {1, 'C', {}},
        {1, 'U', {}},
        {2, 'A', {"DRIVER", "MUS100", "MUS101", "MUS102", "MUS103", "MUS104"}},
        {2,
         'B',
         {"MUS200", "MUS201", "MUS202", "MUS203", "MUS204", "MUS205", "MUS206", "MUS207", "MUS208",
          "MUS209", "MUS210"}},
        {2, 'C', {}},
        {2, 'U', {}},
    };
    Bytes sample;
    for (const Expected& e : expected) {
        append(sample, writeDisk(syntheticSeriesDisk(e.title, e.letter)));
    }
    // The planned sectors are checked below, so the report is made with all sectors listed. Disk i
    // of the report answers to row i, as the image was put together in the order of the table.
    const ImageReport report = inspect(sample, true);
    ASSERT_EQ(report.disks.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string(1, e.letter) + std::to_string(e.title));
        const Verdict& verdict = report.disks[i].tolvcut;
        EXPECT_EQ(verdict.kind, VerdictKind::Recognised);
        EXPECT_EQ(verdict.title, e.title);
        EXPECT_EQ(verdict.letter, static_cast<std::uint8_t>(e.letter));
        ASSERT_EQ(verdict.files.size(), e.files.size());
        for (std::size_t f = 0; f < e.files.size(); ++f) {
            const PlannedFile& file = verdict.files[f];
            EXPECT_EQ(file.name, e.files[f]);
            // DRIVER is 6 sectors and the others 16, of 256 bytes each: 6 * 256 = 1536 and 16 *
            // 256 = 4096. A `stop` is set where a search failed, so it has to be absent when a
            // file has all its bytes.
            EXPECT_EQ(file.expected, file.name == "DRIVER" ? 1536 : 4096);
            EXPECT_EQ(file.bytes, file.expected);
            EXPECT_FALSE(file.stop.has_value());
            ASSERT_EQ(file.sectors.size(), file.name == "DRIVER" ? 6u : 16u);
            for (const PlannedSector& sector : file.sectors) {
                EXPECT_EQ(sector.bytes, 256);
                EXPECT_GE(sector.record, 0);
            }
        }
    }
}

// Follows the plan back to the disk: each planned sector gives a file offset, and the record
// listed at that offset has to carry the address the sector was searched by. This ties the verdict
// to the listing of the tracks, which are two separate parts of the report.
TEST(Verdict, PlannedSectorsAreTheRecordsTheRunReads) {
    DiskLayout disk = syntheticSeriesDisk(1, 'A');
    disk.tracks[26].erase(disk.tracks[26].begin() + 8);  // MUS101 stops at R 9
    // R 4 and R 5 change places in the track of MUS100. A plan made by counting records would pair
    // each address with the other's offset, and the comparison of C, H, R and N below would fail
    // for both.
    std::swap(disk.tracks[25][3], disk.tracks[25][4]);   // found by address, not place
    const ImageReport report = inspect(writeDisk(disk), true);
    const DiskReport& d = report.disks[0];
    for (const PlannedFile& file : d.tolvcut.files) {
        SCOPED_TRACE(file.name);
        for (const PlannedSector& sector : file.sectors) {
            // A sector that was not found has no bytes and the offset -1. It is passed over after
            // that check, since there is no record to look up.
            if (sector.bytes == 0) {
                EXPECT_EQ(sector.record, -1);
                continue;
            }
            // The record at that offset carries the sector's address.
            const auto track =
                std::find_if(d.tracks.begin(), d.tracks.end(),
                             [&](const TrackReport& t) { return t.slot == sector.address.track; });
            ASSERT_NE(track, d.tracks.end());
            const auto record =
                std::find_if(track->records.begin(), track->records.end(),
                             [&](const auto& r) { return r.offset == sector.record; });
            ASSERT_NE(record, track->records.end());
            EXPECT_EQ(std::make_tuple(record->c, record->h, record->r, record->n),
                      std::make_tuple(sector.address.c, sector.address.h, sector.address.r,
                                      sector.address.n));
        }
    }
    // Files keep their place in the plan even when short, so index 2 is MUS101. R 1 to R 8 give
    // 2048 bytes; entry 8 stands for R 9, which ended the file, and `stop` holds its address.
    const PlannedFile& short101 = d.tolvcut.files[2];
    EXPECT_EQ(short101.name, "MUS101");
    EXPECT_EQ(short101.bytes, 2048);
    ASSERT_TRUE(short101.stop.has_value());
    EXPECT_EQ(short101.stop->track, 26);
    EXPECT_EQ(short101.stop->r, 9);
    EXPECT_EQ(short101.sectors[8].bytes, 0);
    EXPECT_EQ(short101.sectors[7].bytes, 256);
}

TEST(Verdict, AFileThatIsNotCutAtAll) {
    DiskLayout disk = syntheticSeriesDisk(2, 'B');
    // Slot 9 is the whole of MUS202 on this disk. The first search already fails, so the file has
    // 0 bytes. It stays in the plan with its name, and the message says that it is not cut in
    // place of calling it short.
    disk.tracks.erase(9);
    const ImageReport report = inspect(writeDisk(disk));
    const PlannedFile& file = report.disks[0].tolvcut.files[2];
    EXPECT_EQ(file.name, "MUS202");
    EXPECT_EQ(file.bytes, 0);
    const auto cuts = problemsWith(report, ProblemCode::CutShort);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NE(cuts[0]->message.find("tolvcut does not cut MUS202"), std::string::npos);
}

TEST(Json, TheDocumentReadsBackWithTheSchemasKeys) {
    Bytes image = writeDisk(syntheticSeriesDisk(1, 'A'));
    append(image, patched(plainDisk(), [](Bytes& b) { b.resize(b.size() + 20); }));
    for (bool sectors : {false, true}) {
        SCOPED_TRACE(sectors ? "with sectors" : "without sectors");
        const nlohmann::json document = nlohmann::json::parse(renderJson(inspect(image, sectors)));
        EXPECT_EQ(document["schema"], 2);
        EXPECT_EQ(document["file"], "image.d88");
        EXPECT_EQ(document["size"], image.size());
        ASSERT_EQ(document["disks"].size(), 2u);
        for (const char* key : {"index", "offset", "sizeField", "bytesPresent", "name", "nameHex",
                                "writeProtect", "media", "mediaName", "tracks", "tolvcut"}) {
            EXPECT_TRUE(document["disks"][0].contains(key)) << key;
        }
        const nlohmann::json& disk = document["disks"][0];
        EXPECT_EQ(disk["name"], "TOLVANIK A");
        EXPECT_EQ(disk["nameHex"], "544F4C56414E494B2041000000000000");
        EXPECT_EQ(disk["mediaName"], "2D");
        const nlohmann::json& track = disk["tracks"][0];
        EXPECT_EQ(track["slot"], 0);
        EXPECT_EQ(track["offset"], 688);
        const nlohmann::json& tolvcut = disk["tolvcut"];
        EXPECT_EQ(tolvcut["recognised"], true);
        EXPECT_EQ(tolvcut["title"], 1);
        EXPECT_EQ(tolvcut["disk"], "A");
        EXPECT_TRUE(tolvcut["reason"].is_null());
        ASSERT_EQ(tolvcut["files"].size(), 4u);
        EXPECT_EQ(tolvcut["files"][1]["name"], "MUS100");
        EXPECT_EQ(tolvcut["files"][1]["bytes"], 4096);
        EXPECT_EQ(tolvcut["files"][1]["expected"], 4096);
        if (sectors) {
            ASSERT_EQ(track["sectors"].size(), 16u);
            const nlohmann::json& sector = track["sectors"][15];
            for (const char* key :
                 {"c", "h", "r", "n", "count", "density", "deleted", "status", "size", "offset"}) {
                EXPECT_TRUE(sector[key].is_number_integer()) << key;
            }
            EXPECT_EQ(sector["r"], 16);
            EXPECT_EQ(sector["offset"], recordAt(0, 15));
            // The label sector's bytes lie at its data offset.
            const std::size_t data = sector["dataOffset"].get<std::size_t>();
            EXPECT_EQ(data, recordAt(0, 15) + 16);
            const Bytes label = labelSector(SyntheticTitleLabel1, 'A');
            ASSERT_LE(data + label.size(), image.size());
            EXPECT_TRUE(std::equal(label.begin(), label.end(),
                                   image.begin() + static_cast<std::ptrdiff_t>(data)));
            const nlohmann::json& planned = tolvcut["files"][0]["sectors"];
            ASSERT_EQ(planned.size(), 6u);
            EXPECT_EQ(planned[0]["slot"], 0);
            EXPECT_EQ(planned[0]["r"], 2);
            EXPECT_EQ(planned[0]["offset"], recordAt(0, 1));
        } else {
            EXPECT_TRUE(track["sectors"].is_null());
            EXPECT_TRUE(tolvcut["files"][0]["sectors"].is_null());
        }
        const nlohmann::json& other = document["disks"][1]["tolvcut"];
        EXPECT_EQ(other["recognised"], false);
        EXPECT_TRUE(other["title"].is_null());
        EXPECT_TRUE(other["disk"].is_null());
        EXPECT_TRUE(other["reason"].is_string());
        EXPECT_TRUE(other["files"].empty());

        ASSERT_EQ(document["warnings"].size(), 1u);
        const nlohmann::json& warning = document["warnings"][0];
        EXPECT_EQ(warning["code"], "trailing-bytes");
        EXPECT_EQ(warning["severity"], "warning");
        EXPECT_TRUE(warning["disk"].is_null());
        EXPECT_TRUE(warning["slot"].is_null());
        EXPECT_TRUE(warning["record"].is_null());
        EXPECT_EQ(warning["offset"], image.size() - 20);
        EXPECT_TRUE(warning["message"].is_string());
    }
}

TEST(Text, TracksAndSectorsOnRequest) {
    // Two faults in one track, so that the table has to join them: record 4 has a status, and
    // record 5 has 128 bytes where its N says 256. Both sizes appear in the size column and both
    // codes in the last one.
    const ImageReport report = inspect(damagedDisk([](DiskLayout& d) {
                                           d.tracks[1][4].status = 0xA0;
                                           d.tracks[1][5].data.resize(128);
                                       }),
                                       true);
    const std::string plain = renderText(report, {});
    EXPECT_EQ(plain.find("offset  sectors"), std::string::npos);
    // The flags are the tables of tracks and of sectors. The exact spacing of the row is part of
    // what is checked. Slot 1 shows "256,128" and its codes in the order of the problem table,
    // size-mismatch before sector-status, though the status belongs to the earlier record.
    const std::string tracks = renderText(report, TextDetail{true, false});
    EXPECT_NE(tracks.find("       0          688       16  0/0      1-16     256        -\n"),
              std::string::npos)
        << tracks;
    EXPECT_NE(tracks.find("  256,128    size-mismatch,sector-status\n"), std::string::npos)
        << tracks;
    EXPECT_EQ(tracks.find("density"), std::string::npos);
    const std::string sectors = renderText(report, TextDetail{false, true});
    // A pattern is used because the offset depends on where the records before it end. The line
    // runs place, C, H, R, N, count, deleted mark, status with its name, size, offset and density:
    // record 4 is R 5 on C 0 H 1.
    EXPECT_TRUE(std::regex_search(
        sectors,
        std::regex(
            R"(\n +4 +0 +1 +5 +1 +16 +0x00 +0xA0 ID CRC error +256 +\d+  0x00 double density \(MFM\)\n)")))
        << sectors;
    EXPECT_TRUE(std::regex_search(
        sectors,
        std::regex(
            R"(\n  warning  sector-status +disk 0, slot 1, record 4, offset \d+: status 0xA0 \(ID CRC error\)\n)")))
        << sectors;
}

TEST(Text, IsAsciiOnly) {
    DiskLayout disk = formattedDisk(1);
    // The name holds a line feed and a tab as well as Shift_JIS. The check below lets a line feed
    // through because the text has lines of its own, so it shows that no other control byte and no
    // byte from 0x7F up reaches the output. The label text brings in three more high bytes.
    disk.name = "\x83\x67\x83\x8b\x83\x94\x0a\x09";
    disk.tracks[0][15].data = labelSector("\xff\xfe\x80 TOLVANIK PC8", 'A');
    const ImageReport report = inspect(writeDisk(disk), true);
    for (const std::string& text :
         {renderText(report, TextDetail{true, true}), renderJson(report)}) {
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) {
            return (ch >= 0x20 && ch < 0x7F) || ch == '\n';
        })) << text;
    }
}

// Reports where a slip of the inspection would go unseen: problems that must
// not be found, the end of the file in a verdict, fields of the JSON and
// marks of the text that no other case looks at.

TEST(Problems, NotFoundWhereTheImageGivesNoCause) {
    struct Case {
        const char* what;
        std::function<Bytes()> image;
        std::vector<ProblemCode> absent;
    };
    const Case cases[] = {
        {"64 disks of a header only, each of size 688",
         [] {
             Bytes bytes;
             for (int i = 0; i < d88::MaxDisks; ++i) {
                 append(bytes, writeDisk(DiskLayout{}));
             }
             return bytes;
         },
         {ProblemCode::TooManyDisks, ProblemCode::DiskSizeTooSmall}},
        {"an empty track that ends at the disk's end",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 SectorRecord empty;
                 empty.sectorCount = 0;
                 d.tracks[2] = {empty};
             });
         },
         {ProblemCode::RecordPastEnd}},
        // A swapped count lists the track on through the tracks after it,
        // which is no track of the medium's.
        {"every count 0x1000, 16 stored high byte first",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (auto& track : d.tracks) {
                     for (SectorRecord& record : track.second) {
                         record.sectorCount = 0x1000;
                     }
                 }
             });
         },
         {ProblemCode::MediaLayoutMismatch}},
        {"two slots at one offset",
         [] {
             return patched(plainDisk(), [](Bytes& b) {
                 putLE32(b, trackTableField(0, 1), static_cast<std::uint32_t>(d88::DiskHeaderSize));
             });
         },
         {ProblemCode::TracksOutOfOrder}},
        {"a name of all 16 bytes, and the zero byte after them",
         [] { return damagedDisk([](DiskLayout& d) { d.name = "0123456789ABCDEF"; }); },
         {ProblemCode::NameUnterminated}},
        // What lies after a track's records is hidden from readers only
        // where it is records of the track's C and H.
        {"256 zero bytes after slot 0",
         [] { return withGapAfterSlotZero(plainDisk(), Bytes(256, 0)); },
         {ProblemCode::RecordsHidden}},
        {"slot 1 stored right after slot 0, on its C 0 H 0",
         [] {
             return damagedDisk([](DiskLayout& d) {
                 for (SectorRecord& record : d.tracks[1]) {
                     record.h = 0;
                 }
             });
         },
         {ProblemCode::RecordsHidden}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport report = inspect(c.image());
        for (const ProblemCode code : c.absent) {
            EXPECT_TRUE(problemsWith(report, code).empty()) << problemKind(code).name << "\n"
                                                            << renderText(report, {});
        }
    }
    EXPECT_EQ(inspect(cases[0].image()).disks.size(), 64u);
    EXPECT_EQ(problemsWith(inspect(cases[2].image()), ProblemCode::TracksOverlap).size(), 1u)
        << "they do overlap";
}

// Slots whose offset is the disk's size, as some writers mark an empty
// slot: absent as those of 0 are, named on one line of their own, whatever
// follows the disk; tolvcut's verdict is the one it has on the disk of 0s.
TEST(Problems, SlotsOfTheDiskSizeAreEmpty) {
    struct Case {
        const char* what;
        Bytes zeros;  // the image with 0 in those slots
        std::function<Bytes(const Bytes&)> withSizes;
        std::vector<ProblemCode> codes;  // of disk 0's problems
    };
    const auto twoDisks = [](Bytes first) {
        append(first, plainDisk());
        return first;
    };
    const auto sizes = [](const Bytes& image) { return withSlotsOfDiskSize(image); };
    const std::vector<ProblemCode> one = {ProblemCode::TrackOffsetDiskSize};
    const Case cases[] = {
        {"one disk", plainDisk(), sizes, one},
        // tolvcut's reader takes the next disk's header for their records.
        {"a disk before another", twoDisks(plainDisk()),
         [&](const Bytes&) { return twoDisks(withSlotsOfDiskSize(plainDisk())); }, one},
        {"a table of 160 entries",
         withShortTrackTable(plainDisk()),
         [](const Bytes&) { return withShortTrackTable(withSlotsOfDiskSize(plainDisk())); },
         {ProblemCode::ShortTrackTable, ProblemCode::TrackOffsetDiskSize}},
        {"a disk of the series", writeDisk(syntheticSeriesDisk(2, 'A')), sizes, one},
    };
    const auto tracksOf = [](const DiskReport& disk) {
        std::vector<std::tuple<std::int32_t, std::uint32_t, std::int32_t>> tracks;
        for (const TrackReport& track : disk.tracks) {
            tracks.emplace_back(track.slot, track.offset, track.recordCount);
        }
        return tracks;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport zeros = inspect(c.zeros, true);
        const ImageReport report = inspect(c.withSizes(c.zeros), true);
        ASSERT_EQ(report.disks.size(), zeros.disks.size());
        const DiskReport& disk = report.disks[0];
        EXPECT_EQ(tracksOf(disk), tracksOf(zeros.disks[0]));
        std::vector<ProblemCode> codes;
        for (const Problem& problem : report.problems) {
            codes.push_back(problem.code);
        }
        EXPECT_EQ(codes, c.codes) << renderText(report, {});
        EXPECT_EQ(disk.tolvcut.kind, zeros.disks[0].tolvcut.kind);
        ASSERT_EQ(disk.tolvcut.files.size(), zeros.disks[0].tolvcut.files.size());
        for (std::size_t i = 0; i < disk.tolvcut.files.size(); ++i) {
            EXPECT_EQ(disk.tolvcut.files[i].bytes, zeros.disks[0].tolvcut.files[i].bytes);
            EXPECT_TRUE(disk.tolvcut.files[i].damage.empty());
        }
    }
}

// Track 0 holds R 2 to R 5, and the file ends in its third record: the label
// sector is missing, and the reason ends where the file does.
TEST(Verdict, TrackZeroCutByTheEndOfTheFile) {
    // R 1 is removed so that the first number differs from the count: two sectors, R 2 to 3. A
    // reason that took the number of records for their numbers would say R 1 to 2.
    DiskLayout disk;
    disk.tracks[0] = formattedTrack(0, 5, 1, [](int) { return Bytes(256, 0); });
    disk.tracks[0].erase(disk.tracks[0].begin());
    Bytes image = writeDisk(disk);
    // The header and two whole records take 688 + 2 * 272 = 1232 bytes. The file ends 10 bytes
    // later, within the 16-byte header of the third, so that record cannot be counted even in
    // part.
    image.resize(1242);
    const ImageReport report = inspect(image);
    ASSERT_EQ(report.disks.size(), 1u);
    const DiskReport& d = report.disks[0];
    EXPECT_EQ(d.bytesPresent, 1242);
    EXPECT_EQ(d.tolvcut.kind, VerdictKind::NoLabelSector);
    // Compared as the end of the reason, so nothing may follow it. The same words with "the disk
    // ends" belong to a disk that was written short; here the size field promises more than the
    // file has, and the file is named.
    const std::string end = "track 0 holds 2 sectors, R 2 to 3, and then the file ends";
    ASSERT_GE(d.tolvcut.reason.size(), end.size());
    EXPECT_EQ(d.tolvcut.reason.substr(d.tolvcut.reason.size() - end.size()), end)
        << d.tolvcut.reason;
    const nlohmann::json document = nlohmann::json::parse(renderJson(report));
    EXPECT_EQ(document["disks"][0]["bytesPresent"], 1242);
    EXPECT_TRUE(document["disks"][0]["tolvcut"]["labelTitle"].is_null());
}

TEST(Json, SectorStatusAndTheCounts) {
    // Two statuses that go separate ways: 0xB0 is a fault and counts as the one warning, while
    // 0x10 means deleted data. With the record's mark left at 0, the second gives two notes of
    // severity info.
    const Bytes image = damagedDisk([](DiskLayout& d) {
        d.tracks[0][4].status = 0xB0;
        d.tracks[0][5].status = 0x10;
    });
    const nlohmann::json document = nlohmann::json::parse(renderJson(inspect(image, true)));
    const nlohmann::json& sectors = document["disks"][0]["tracks"][0]["sectors"];
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[3]["status"], 0);
    EXPECT_EQ(sectors[4]["status"], 0xB0);
    EXPECT_EQ(sectors[5]["status"], 0x10);
    EXPECT_EQ(document["counts"]["error"], 0);
    EXPECT_EQ(document["counts"]["warning"], 1) << "the status 0xB0";
    EXPECT_EQ(document["counts"]["info"], 2)
        << "the deleted status, and the mark of 0 that disagrees with it";

    DiskLayout rising;
    rising.tracks[0] = formattedTrack(0, 2, 1, [](int) { return Bytes(256, 0); });
    rising.tracks[0][1].sectorCount = 3;
    const nlohmann::json counted = nlohmann::json::parse(renderJson(inspect(writeDisk(rising))));
    EXPECT_EQ(counted["counts"]["warning"], 1);
    EXPECT_EQ(counted["warnings"][0]["code"], "count-mismatch");
}

TEST(Text, OneWarningAShortFileAndEachDisksOwnFlags) {
    DiskLayout cut = syntheticSeriesDisk(1, 'A');
    // The missing R 9 is told twice: as a warning for MUS101, which ends at 2048 bytes, and as a
    // note on the track whose numbers have a hole. The summary line then has the singular for the
    // one warning.
    cut.tracks[26].erase(cut.tracks[26].begin() + 8);  // MUS101 stops at R 9
    const std::string text = renderText(inspect(writeDisk(cut)), {});
    EXPECT_NE(text.find("\nproblems: 0 errors, 1 warning, 1 info\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MUS101    2048 of  4096 bytes, short\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MUS100    4096 of  4096 bytes\n"), std::string::npos) << text;

    // Slot 0 of disk 0 is damaged, slot 0 of disk 1 is sound.
    Bytes two = damagedDisk([](DiskLayout& d) { d.tracks[0][4].status = 0xB0; });
    append(two, plainDisk());
    const std::string tracks = renderText(inspect(two), TextDetail{true, false});
    // The heading of the second disk divides the text in two, and each row is searched for on its
    // own side. Both rows show 688, since the offsets of the table are counted from the start of
    // each disk.
    const std::size_t second = tracks.find("\ndisk 1 at offset");
    ASSERT_NE(second, std::string::npos) << tracks;
    const std::string damagedTrack =
        "       0          688       16  0/0      1-16     256        sector-status\n";
    const std::string soundTrack =
        "       0          688       16  0/0      1-16     256        -\n";
    // The damaged row has to come before the heading and must not appear again behind it. Flags
    // kept by slot number alone, without the disk, would put the status of disk 0's slot 0 on disk
    // 1 as well.
    EXPECT_LT(tracks.find(damagedTrack), second) << tracks;
    EXPECT_EQ(tracks.find(damagedTrack, second), std::string::npos) << tracks;
    EXPECT_NE(tracks.find(soundTrack, second), std::string::npos) << tracks;
}

class RealImages : public testing::Test {
protected:
    void SetUp() override {
        // The images lie outside this source tree, and a clone may be without them. The list of
        // their sources stands for the whole folder: where it is absent the tests of this fixture
        // are skipped and do not fail.
        if (!std::filesystem::exists(std::filesystem::path(REAL_IMAGES_DIR) / "SOURCES.md")) {
            GTEST_SKIP() << "no real images at " << REAL_IMAGES_DIR;
        }
    }
};

// What is known of one image, held against the report in expectFacts. All tracks of an image have
// the same number of sectors and the same size code, so one number for each is enough.
struct RealImage {
    const char* file;
    const char* name;
    int writeProtect;
    int tracks;
    int sectorsPerTrack;
    int sizeCode;
    bool nameFillsTheField;
    // 154 tracks of 8 x 1,024 bytes under the media byte of a 2D disk
    bool mediaMismatch;
};

const RealImage RealImageFacts[] = {
    {"fmtowns-fputest-1232k-tsugaru.d77", "D77_DISK", 0, 154, 8, 3, false, true},
    {"fmtowns-tsugaruutil-1232k-writeprotected.d77", "D77_DISK", 0x10, 154, 8, 3, false, true},
    {"x1-hubasic-formatted-2d-d88dmp.d88", "by_github_ORYZAP", 0, 80, 16, 1, true, false},
    {"x1-sos-sword-test-2d.d88", "", 0, 80, 16, 1, false, false},
};

void expectFacts(const DiskReport& disk, const RealImage& real) {
    // The name ends at its first zero byte. If there is none, the search gives the end of the
    // field and the whole of it is the name, which the image with the full field needs.
    const std::string name(disk.nameField.begin(),
                           std::find(disk.nameField.begin(), disk.nameField.end(), 0));
    EXPECT_EQ(name, real.name);
    EXPECT_EQ(disk.writeProtect, real.writeProtect);
    EXPECT_EQ(disk.media, 0);
    // Equal sizes mean that the file holds the disk to its end. AllInOneFile leans on this: put
    // one behind the other, each size field leads exactly to the next disk.
    EXPECT_EQ(disk.bytesPresent, disk.sizeField);
    ASSERT_EQ(disk.tracks.size(), static_cast<std::size_t>(real.tracks));
    EXPECT_EQ(disk.sectorCount, real.tracks * real.sectorsPerTrack);
    for (const TrackReport& track : disk.tracks) {
        EXPECT_EQ(track.recordCount, real.sectorsPerTrack);
        ASSERT_EQ(track.records.size(), static_cast<std::size_t>(real.sectorsPerTrack));
        for (int i = 0; i < real.sectorsPerTrack; ++i) {
            const d88::SectorRecordInfo& record = track.records[static_cast<std::size_t>(i)];
            // Two-sided numbering read backwards: slot 5 is cylinder 2, head 1. The loops check
            // every record of the disk, so one misplaced offset anywhere shows as a wrong address.
            // The report must have been made with all sectors listed.
            EXPECT_EQ(record.c, track.slot >> 1);
            EXPECT_EQ(record.h, track.slot & 1);
            EXPECT_EQ(record.r, i + 1);
            EXPECT_EQ(record.n, real.sizeCode);
            EXPECT_EQ(record.dataSize, 128 << real.sizeCode);
            EXPECT_EQ(record.status, 0);
            EXPECT_EQ(record.deletedMark, 0);
        }
    }
    EXPECT_NE(disk.tolvcut.kind, VerdictKind::Recognised);
}

// No error or warning but the media-layout-mismatch of the disks that have it.
void expectNoErrorsOrWarnings(const ImageReport& report,
                              const std::vector<const RealImage*>& images) {
    // `images` has to be in the order of the disks in the report, because the place in the list is
    // taken as the disk's number. Comparing the two sets at the end catches a mismatch that is
    // missing as well as one on the wrong disk.
    std::set<std::int32_t> mismatched;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i]->mediaMismatch) {
            mismatched.insert(static_cast<std::int32_t>(i));
        }
    }
    std::set<std::int32_t> found;
    for (const Problem& problem : report.problems) {
        if (problem.code == ProblemCode::MediaLayoutMismatch) {
            found.insert(*problem.disk);
            EXPECT_NE(problem.message.find("8192 data bytes, more than the 6250 of a 2D track"),
                      std::string::npos)
                << problem.message;
            EXPECT_NE(problem.message.find("the layout fits 2HD"), std::string::npos);
            continue;
        }
        EXPECT_EQ(problemKind(problem.code).severity, Severity::Info)
            << problemKind(problem.code).name << ": " << problem.message;
    }
    EXPECT_EQ(found, mismatched);
}

TEST_F(RealImages, EachIsListedWithItsFacts) {
    for (const RealImage& real : RealImageFacts) {
        SCOPED_TRACE(real.file);
        const Bytes bytes = readFile(std::filesystem::path(REAL_IMAGES_DIR) / real.file);
        const ImageReport report = inspect(bytes, true);
        ASSERT_EQ(report.disks.size(), 1u);
        expectFacts(report.disks[0], real);
        expectNoErrorsOrWarnings(report, {&real});
        EXPECT_EQ(report.disks[0].layout, Layout::TwoSided);
        EXPECT_TRUE(report.looksLikeD88);
        // Nothing else: the X1 images have nothing new to say.
        EXPECT_EQ(report.problems.size(),
                  (real.nameFillsTheField ? 1u : 0u) + (real.mediaMismatch ? 1u : 0u))
            << renderText(report, {});
        EXPECT_EQ(problemsWith(report, ProblemCode::NameUnterminated).size(),
                  real.nameFillsTheField ? 1u : 0u);
    }
}

// The same facts must hold for each disk when it does not start at offset 0. An offset taken from
// the start of the file in place of the disk would go unseen in the test of single files and fails
// here from the second disk on.
TEST_F(RealImages, AllInOneFile) {
    Bytes all;
    for (const RealImage& real : RealImageFacts) {
        append(all, readFile(std::filesystem::path(REAL_IMAGES_DIR) / real.file));
    }
    const ImageReport report = inspect(all, true);
    ASSERT_EQ(report.disks.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(RealImageFacts[i].file);
        expectFacts(report.disks[i], RealImageFacts[i]);
    }
    expectNoErrorsOrWarnings(
        report, {&RealImageFacts[0], &RealImageFacts[1], &RealImageFacts[2], &RealImageFacts[3]});
}

// The JSON document as it was before it gained keys: on the real images, the
// sample and the images of the cases above, each document, taken back to the
// keys and codes it had then, is the very line that was written then. What
// was written then is kept as its length and a digest (the documents of the
// real images with every sector run to 135 KB each). A clone without the
// real images compares the rest; a case of the list that is made nowhere
// any more is a failure, and so a fixture or the sample that went missing.
// A case made that the list does not hold is new, and not compared.
//
// D88INFO_RECORD_JSON=PATH writes the list anew instead of comparing: for a
// new case, or a case whose image is meant to change. The lines of the real
// images stay as they were where the clone has none.

// Keys and problem codes the document has gained since the list was
// written, which the comparison leaves out.
const std::set<std::string> LaterKeys = {"dataOffset",   "damage", "densityName", "layout",
                                         "looksLikeD88", "folder", "marks",       "absent"};
const std::set<std::string> LaterCodes = {
    "cut-file-damaged",        "no-disk",      "media-layout-mismatch",  "records-hidden",
    "deleted-status-disagree", "track-inside", "too-many-records-walked"};

// Removes the keys at every depth, as they sit in the document, in disks, in files and in sectors.
// Erasing a key that is absent does nothing. The keys go before the loop starts, so no element is
// removed while the loop walks over its siblings.
void dropLaterKeys(nlohmann::ordered_json& value) {
    if (value.is_object()) {
        for (const std::string& key : LaterKeys) {
            value.erase(key);
        }
    }
    if (value.is_structured()) {
        for (nlohmann::ordered_json& item : value) {
            dropLaterKeys(item);
        }
    }
}

// The schema the list was written at. Schema 2 changed what `damage`, the
// folder's states and `cut-file-damaged` hold (a deleted-data mark or a
// repeated address is a mark, no damage), all of them left out here, and
// nothing else: its documents are those of schema 1 with the later keys.
constexpr int EarlierSchema = 1;

// The sectors of a track that starts inside a lower slot's, listed under
// that slot from the record where it starts, put back where the earlier
// program listed them: under its own slot.
void relistTracksInside(nlohmann::ordered_json& json) {
    for (const auto& warning : json["warnings"]) {
        if (warning["code"] != "track-inside") {
            continue;
        }
        nlohmann::ordered_json& disk = json["disks"][warning["disk"].get<std::size_t>()];
        const auto slotOf = [&](std::int32_t slot) -> nlohmann::ordered_json& {
            for (auto& track : disk["tracks"]) {
                if (track["slot"] == slot) {
                    return track;
                }
            }
            throw std::logic_error("no such slot");
        };
        nlohmann::ordered_json& inside = slotOf(warning["slot"].get<std::int32_t>());
        const nlohmann::ordered_json& outer = slotOf(warning["otherSlot"].get<std::int32_t>());
        if (!outer["sectors"].is_array()) {
            continue;  // no sectors listed
        }
        const std::int64_t dataOffset =
            warning["offset"].get<std::int64_t>() + d88::SectorHeaderSize;
        nlohmann::ordered_json sectors = nlohmann::ordered_json::array();
        bool from = false;
        for (const auto& sector : outer["sectors"]) {
            from = from || sector["dataOffset"] == dataOffset;
            if (from && sectors.size() < inside["records"].get<std::size_t>()) {
                sectors.push_back(sector);
            }
        }
        inside["sectors"] = sectors;
    }
}

// `document` as the earlier program would have written it.
std::string asEarlierDocument(const std::string& document) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(document);
    json["schema"] = EarlierSchema;
    relistTracksInside(json);
    nlohmann::ordered_json& warnings = json["warnings"];
    for (auto it = warnings.begin(); it != warnings.end();) {
        if (LaterCodes.count((*it)["code"].get<std::string>()) != 0) {
            json["counts"][(*it)["severity"].get<std::string>()] =
                json["counts"][(*it)["severity"].get<std::string>()].get<int>() - 1;
            it = warnings.erase(it);
        } else {
            ++it;
        }
    }
    dropLaterKeys(json);
    return json.dump();
}

// FNV-1a, 64 bits.
std::uint64_t digest(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char ch : text) {
        // The character goes through an unsigned byte first. Where char is signed, a byte from
        // 0x80 up would otherwise spread ones over the upper bits and give another hash. The
        // product wraps at 64 bits, as unsigned arithmetic does, and the hash is made for that.
        hash = (hash ^ static_cast<std::uint8_t>(ch)) * 0x100000001B3u;
    }
    return hash;
}

// One image under the name it has in the recorded list. The same image may appear twice, with
// sectors and without, and is then two cases with two names.
struct JsonCase {
    std::string name;
    std::string file;  // as the document names it
    // Null where the image is not at hand: a real image that this clone has
    // not got (a user's clone has no ../shared). Every other case is made
    // everywhere.
    std::optional<Bytes> image;
    bool sectors;
};

// Puts together every image the recorded list covers: the real ones, the sample of eight disks,
// the fixtures and the near misses. Two tests walk it, one against the record and one against the
// program's own output. The names are keys and have to stay as they are and be distinct.
std::vector<JsonCase> jsonCases() {
    std::vector<JsonCase> cases;
    for (const RealImage& real : RealImageFacts) {
        const std::filesystem::path path = std::filesystem::path(REAL_IMAGES_DIR) / real.file;
        // A missing file gives an entry without an image instead of no entry. The name is then
        // still made, and the comparison can tell a case that cannot be run here from one that was
        // dropped.
        const std::optional<Bytes> image =
            std::filesystem::exists(path) ? std::optional<Bytes>(readFile(path)) : std::nullopt;
        for (bool sectors : {false, true}) {
            cases.push_back({std::string("real ") + real.file + (sectors ? " sectors" : ""),
                             real.file, image, sectors});
        }
    }
    Bytes sample;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    cases.push_back({"sample", "sample.d88", sample, false});
    cases.push_back({"sample sectors", "sample.d88", sample, true});
    for (const Fixture& fixture : fixtures()) {
        cases.push_back({std::string("problem ") + fixture.code + ": " + fixture.says, "image.d88",
                         fixture.image(), true});
    }
    for (const NearMissCase& c : nearMissCases()) {
        DiskLayout disk = syntheticSeriesDisk(1, 'A');
        c.change(disk);
        cases.push_back({std::string("verdict ") + c.what, "image.d88", writeDisk(disk), true});
    }
    return cases;
}

TEST(Json, EachDocumentIsTheOneWrittenBeforeWithTheLaterKeysBesides) {
    const std::filesystem::path listPath =
        std::filesystem::path(SOURCE_DIR) / "tests" / "d88info_json_digests.txt";
    // When it is set, its value is the path of the new list, and the comparisons with the old one
    // are left out. The old list is read in either case, because lines of absent images are
    // carried over from it.
    const char* record = std::getenv("D88INFO_RECORD_JSON");
    struct Recorded {
        std::size_t length;
        std::uint64_t digest;
        std::string line;
    };
    std::map<std::string, Recorded> recorded;
    std::ifstream list(listPath);
    for (std::string line; std::getline(list, line);) {
        // A line is read from its end, as names contain spaces: the last space comes before the
        // digest, the one before that before the length, and all to the left is the name. In
        // "sample sectors 123 00ab" the name is "sample sectors".
        const std::size_t hash = line.rfind(' ');
        const std::size_t length = line.rfind(' ', hash - 1);
        // Comments and lines with fewer than two spaces are passed over. The test for an empty
        // line stands first, so that `line[0]` is read from a line that has a character.
        if (line.empty() || line[0] == '#' || length == std::string::npos) {
            continue;
        }
        recorded[line.substr(0, length)] = {std::stoul(line.substr(length + 1, hash - length - 1)),
                                            std::stoull(line.substr(hash + 1), nullptr, 16), line};
    }
    std::string written =
        "# d88info's JSON documents as written by the program before they gained keys:\n"
        "# case, length, FNV-1a 64 of the document (tests/d88info_test.cpp)\n";
    std::set<std::string> cases;
    for (const JsonCase& c : jsonCases()) {
        SCOPED_TRACE(c.name);
        // The name is noted before it is known whether there is an image. The last loop then finds
        // it even in a clone without the real images. A second case of the same name would be
        // compared with the wrong line, hence the check.
        EXPECT_TRUE(cases.insert(c.name).second) << "two cases of one name";
        const auto found = recorded.find(c.name);
        if (!c.image) {
            // Not made here: what the list holds of it stays as it is.
            if (found != recorded.end()) {
                written += found->second.line + "\n";
            }
            continue;
        }
        const Bytes& image = *c.image;
        const std::string document =
            renderJson(inspectImage(c.file, image.data(), image.size(), c.sectors));
        // One compact document: read and written back, it is the same bytes.
        ASSERT_EQ(nlohmann::ordered_json::parse(document).dump(), document);
        const std::string earlier = asEarlierDocument(document);
        // Sixteen hexadecimal digits and the closing zero. The width is fixed with leading zeros,
        // so that lines of the list differ only where a digest does. The line made below is in the
        // form the loop above reads.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(earlier)));
        written += c.name + " " + std::to_string(earlier.size()) + " " + hex + "\n";
        // A name that is not in the list is passed over in silence. A failure prints the first 400
        // characters of the document, enough to see which one it is without the full length of a
        // large listing.
        if (record == nullptr && found != recorded.end()) {
            EXPECT_EQ(earlier.size(), found->second.length) << earlier.substr(0, 400);
            EXPECT_EQ(digest(earlier), found->second.digest) << earlier.substr(0, 400);
        }
    }
    // In recording mode the test ends here. The new list holds the cases made in this run and the
    // carried lines, so a case that no longer exists simply drops out of it, and the check below
    // would have nothing to say.
    if (record != nullptr) {
        // The stream is a temporary and is closed at the end of this statement, so the list is on
        // disk before the test returns.
        std::ofstream(record) << written;
        return;
    }
    // A case of the list that no longer exists at all, made here or not.
    for (const auto& entry : recorded) {
        EXPECT_EQ(cases.count(entry.first), 1u) << entry.first
                                                << ": a case of the list that is no "
                                                   "longer made";
    }
}

// What `run` writes to standard output, which goes into the file `path`
// meanwhile.
std::string standardOutputOf(const std::string& path, const std::function<void()>& run) {
    // Whatever was printed before is still in the buffer of stdout and is sent on now, while it
    // still goes to the real output. Flushed later, it would end up in the file and in front of
    // the program's report.
    std::fflush(stdout);
    // A second descriptor keeps the real output reachable, since descriptor 1 itself is turned to
    // the file. The file is emptied on opening, so one path can serve call after call without old
    // text behind a shorter report.
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    run();
    // This flush has to come before descriptor 1 is turned back, or the tail of the report would
    // go to the real output and be missing from the file. The file is read after that, when
    // everything is in it.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The program writes each report disk by disk as it inspects the file, its
// text in pieces of some 64 KiB: the text (grouped, or with --all every
// problem on its line) and the JSON are the very reports renderText and
// renderJson make of the whole report, byte for byte, for every case of the
// list above (the JSON of them the recorded documents) and for a disk whose
// one track of 65,535 records every slot names, with the most problems kept.
TEST(Json, TheProgramStreamsTheSameReports) {
    const ScratchDir scratch;
    std::vector<JsonCase> cases = jsonCases();
    for (const bool sectors : {false, true}) {
        cases.push_back({sectors ? "every slot at one track, sectors" : "every slot at one track",
                         "image.d88", everySlotAtOneTrack(d88::MaxRecordsPerTrack, 0), sectors});
    }
    for (const JsonCase& c : cases) {
        if (!c.image) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const std::string path = scratch.write(c.file, *c.image);
        const ImageReport report = inspectImage(path, c.image->data(), c.image->size(), c.sectors);
        Options options;
        options.sectors = c.sectors;
        for (const bool json : {true, false}) {
            options.json = json;
            Output output;
            const std::string written = standardOutputOf(
                scratch.file("stdout"), [&] { reportOnFile(path, options, output); });
            EXPECT_EQ(written, json ? renderJson(report) + "\n"
                                    : renderText(report, TextDetail{false, c.sectors, false}));
        }
        options.json = false;
        options.all = true;
        Output all;
        EXPECT_EQ(
            standardOutputOf(scratch.file("stdout"), [&] { reportOnFile(path, options, all); }),
            renderText(report, TextDetail{false, c.sectors, true}));
        options.all = false;
        if (report.diskCount == 0) {
            continue;
        }
        // --disk: the last disk alone, with its problems.
        options.disk = static_cast<std::int32_t>(report.diskCount - 1);
        options.json = true;
        ImageReport last = report;
        ASSERT_TRUE(limitToDisk(last, *options.disk));
        Output output;
        EXPECT_EQ(
            standardOutputOf(scratch.file("stdout"), [&] { reportOnFile(path, options, output); }),
            renderJson(last) + "\n");
    }
}

// The damage of the records a planned file is read from, against the image's
// own bytes, walked here from its track table.
struct StoredRecord {
    // The offset is counted from the start of the image and stays useful on its own. The pointer
    // beside it leads into the image's bytes and holds only while they stay where they are, so a
    // caller that has appended to the image or passed a temporary goes by the offset.
    std::size_t offset;
    const std::uint8_t* header;
};

// A second reading of the format, kept apart from the inspection so that the two can be held
// against each other. The image has to start with the disk in question, and the slot has to hold a
// track. Nothing here checks a bound, so the records have to be whole.
std::vector<StoredRecord> storedRecords(const Bytes& image, int slot) {
    const auto le16 = [&](std::size_t at) { return image[at] | image[at + 1] << 8; };
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::size_t>(le16(at)) | static_cast<std::size_t>(le16(at + 2)) << 16;
    };
    std::vector<StoredRecord> records;
    // The track table starts at 0x20 with four bytes for each slot, so the entry of slot 25 is at
    // 32 + 100 = 132.
    std::size_t at = le32(0x20 + 4 * static_cast<std::size_t>(slot));
    // The count starts at 1 so that the first header is read, and is then replaced by that of each
    // record in turn. The walk follows the last count it has read, as tolvcut's search does: with
    // 7 in the first record and 16 in the others it goes on to 16.
    for (int i = 0, count = 1; i < count; ++i) {
        records.push_back({at, &image[at]});
        count = le16(at + 4);
        // A record takes its 16-byte header and as many data bytes as bytes 14 and 15 say. N has
        // no part in it, so records whose size disagrees with their size code are stepped over
        // correctly.
        at += 16 + static_cast<std::size_t>(le16(at + 14));
    }
    return records;
}

// What each entry of a file's damage or marks says of its record, against
// the record's own header as stored.
void expectEntriesOfTheRun(const Bytes& image, const std::vector<RecordDamage>& entries,
                           const std::vector<std::tuple<int, int, std::string>>& want) {
    ASSERT_EQ(entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const RecordDamage& got = entries[i];
        EXPECT_EQ(got.slot, std::get<0>(want[i]));
        EXPECT_EQ(got.r, std::get<1>(want[i]));
        EXPECT_EQ(problemKind(got.code).name, std::get<2>(want[i]));
        // The record the run reads: the first of its track with that R.
        const std::vector<StoredRecord> stored = storedRecords(image, got.slot);
        ASSERT_LT(static_cast<std::size_t>(got.record), stored.size());
        const StoredRecord& record = stored[static_cast<std::size_t>(got.record)];
        EXPECT_EQ(static_cast<std::size_t>(got.offset), record.offset);
        EXPECT_EQ(record.header[2], got.r);
        for (std::size_t k = 0; k < static_cast<std::size_t>(got.record); ++k) {
            EXPECT_NE(stored[k].header[2], got.r);
        }
        const std::uint8_t status = record.header[8];
        const std::uint8_t mark = record.header[7];
        const int size = record.header[14] | record.header[15] << 8;
        switch (got.code) {
            case ProblemCode::SectorStatus:
                EXPECT_TRUE(status != 0 && status != 0x10);
                break;
            case ProblemCode::DeletedData:
                EXPECT_TRUE(mark != 0 || status == 0x10);
                break;
            case ProblemCode::SizeMismatch:
                EXPECT_NE(size, 128 << record.header[3]);
                break;
            default:
                EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                                        [&](const StoredRecord& other) {
                                            return std::equal(other.header, other.header + 4,
                                                              record.header);
                                        }),
                          2);
        }
    }
}

// A record's damage is what the reader's rule of a failed read says of it;
// a deleted-data mark and a repeated address are marks, which make no file
// damaged.
TEST(FileDamage, EachDamagedRecordOfTheRunInItsOrder) {
    DiskLayout disk = syntheticSeriesDisk(1, 'A');
    disk.tracks[0][3].status = 0x10;       // DRIVER, R 4
    disk.tracks[0][6].deletedMark = 0x10;  // DRIVER, R 7
    disk.tracks[25][6].status = 0xB0;      // MUS100, R 7
    disk.tracks[25][2].status = 0xA0;      // MUS100, R 3, twice
    disk.tracks[25][2].deletedMark = 0x10;
    disk.tracks[26][4].data.resize(300);            // MUS101, R 5
    disk.tracks[27].push_back(disk.tracks[27][8]);  // MUS102, R 9 again
    disk.tracks[27].back().data.assign(256, 0xEE);
    disk.tracks[0][9].status = 0xB0;  // R 10, in no file
    const Bytes image = writeDisk(disk);

    using Entries = std::vector<std::tuple<int, int, std::string>>;
    struct Expected {
        Entries damage;
        Entries marks;
        FileState state;
    };
    // DRIVER's only marks are deleted data, as on a real dump of title 2's
    // disk A: it is complete.
    const std::map<std::string, Expected> expected = {
        {"DRIVER", {{}, {{0, 4, "deleted-data"}, {0, 7, "deleted-data"}}, FileState::Complete}},
        {"MUS100",
         {{{25, 3, "sector-status"}, {25, 7, "sector-status"}},
          {{25, 3, "deleted-data"}},
          FileState::Damaged}},
        {"MUS101", {{{26, 5, "size-mismatch"}}, {}, FileState::Damaged}},
        {"MUS102", {{}, {{27, 9, "duplicate-sector"}}, FileState::Complete}},
    };
    for (bool sectors : {false, true}) {
        SCOPED_TRACE(sectors ? "with sectors" : "without sectors");
        const ImageReport report = inspect(image, sectors);
        const std::vector<PlannedFile>& files = report.disks[0].tolvcut.files;
        ASSERT_EQ(files.size(), 4u);
        for (const PlannedFile& file : files) {
            SCOPED_TRACE(file.name);
            const Expected& want = expected.at(file.name);
            {
                SCOPED_TRACE("damage");
                expectEntriesOfTheRun(image, file.damage, want.damage);
            }
            {
                SCOPED_TRACE("marks");
                expectEntriesOfTheRun(image, file.marks, want.marks);
            }
            EXPECT_EQ(fileState(file), want.state);
        }
        const auto warnings = problemsWith(report, ProblemCode::CutFileDamaged);
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(
            warnings[0]->message,
            "MUS100: 2 damaged records: slot 25 R 3 ID CRC error; slot 25 R 7 data CRC error");
        EXPECT_EQ(warnings[1]->message,
                  "MUS101: 1 damaged record: slot 26 R 5 data size 300 for 256");
        const std::string text = renderText(report, {});
        for (
            const char* line :
            {"DRIVER    1536 of  1536 bytes  2 marked records: slot 0 R 4 deleted data; slot 0 R 7 "
             "deleted data\n",
             "MUS100    4096 of  4096 bytes  2 damaged records: slot 25 R 3 ID CRC error; slot 25 "
             "R 7 data CRC error  1 marked record: slot 25 R 3 deleted data\n",
             "MUS101    4096 of  4096 bytes  1 damaged record: slot 26 R 5 data size 300 for 256\n",
             "MUS102    4096 of  4096 bytes  1 marked record: slot 27 R 9 a second record with its "
             "address, record 16\n",
             "files the folder holds after the run: 4: 2 complete, 2 damaged\n"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
        }

        const nlohmann::json document = nlohmann::json::parse(renderJson(report));
        const nlohmann::json& mus100 = document["disks"][0]["tolvcut"]["files"][1];
        ASSERT_EQ(mus100["damage"].size(), 2u);
        EXPECT_EQ(mus100["damage"][1],
                  (nlohmann::json{{"slot", 25},
                                  {"r", 7},
                                  {"record", 6},
                                  {"offset", storedRecords(image, 25)[6].offset},
                                  {"code", "sector-status"},
                                  {"what", "data CRC error"}}));
        ASSERT_EQ(mus100["marks"].size(), 1u);
        EXPECT_EQ(mus100["marks"][0],
                  (nlohmann::json{{"slot", 25},
                                  {"r", 3},
                                  {"record", 2},
                                  {"offset", storedRecords(image, 25)[2].offset},
                                  {"code", "deleted-data"},
                                  {"what", "deleted data"}}));
        EXPECT_EQ(document["folder"][0]["state"], "complete");
        // Each record's words are the text's: "slot S R R what, what" for
        // each record of each planned file's damage and marks.
        for (const nlohmann::json& file : document["disks"][0]["tolvcut"]["files"]) {
            for (const char* key : {"damage", "marks"}) {
                std::vector<std::string> records;
                const nlohmann::json* last = nullptr;
                for (const nlohmann::json& entry : file[key]) {
                    const std::string what = entry["what"].get<std::string>();
                    if (last != nullptr && (*last)["offset"] == entry["offset"]) {
                        records.back() += ", " + what;
                    } else {
                        records.push_back("slot " + std::to_string(entry["slot"].get<int>()) +
                                          " R " + std::to_string(entry["r"].get<int>()) + " " +
                                          what);
                    }
                    last = &entry;
                }
                for (const std::string& record : records) {
                    EXPECT_NE(text.find(record), std::string::npos) << record;
                }
            }
        }
    }
    // A file read from clean records has neither.
    const nlohmann::json clean =
        nlohmann::json::parse(renderJson(inspect(writeDisk(syntheticSeriesDisk(2, 'B')))));
    for (const nlohmann::json& file : clean["disks"][0]["tolvcut"]["files"]) {
        EXPECT_TRUE(file["damage"].is_array() && file["damage"].empty()) << file["name"];
        EXPECT_TRUE(file["marks"].is_array() && file["marks"].empty()) << file["name"];
    }
}

// A run that stops short has the damage and the marks of the records it
// read, and none of the records past where it stopped, listed as they are
// with the sectors or not.
TEST(FileDamage, AShortRunHasThoseOfTheRecordsItReadAlone) {
    using Entries = std::vector<std::tuple<int, int, std::string>>;
    struct Case {
        const char* what;
        std::function<void(DiskLayout&)> change;
        std::size_t file;  // in the disk's plan
        std::int32_t bytes;
        std::int32_t stopR;
        Entries damage;
        Entries marks;
    };
    const Case cases[] = {
        {"MUS100 stops at a missing R 10; failed reads and a mark after it",
         [](DiskLayout& d) {
             std::vector<SectorRecord>& track = d.tracks[25];
             track[2].status = 0xB0;        // R 3
             track[11].status = 0xB0;       // R 12
             track[13].deletedMark = 0x10;  // R 14
             track.erase(track.begin() + 9);
         },
         1,
         2304,
         10,
         {{25, 3, "sector-status"}},
         {}},
        {"MUS100 stops right after a repeated address",
         [](DiskLayout& d) {
             std::vector<SectorRecord>& track = d.tracks[25];
             track.push_back(track[8]);  // R 9 again
             track[10].status = 0xA0;    // R 11
             track.erase(track.begin() + 9);
         },
         1,
         2304,
         10,
         {},
         {{25, 9, "duplicate-sector"}}},
        {"MUS102 stops at its last sector; marks before it, a failed read in a copy not read",
         [](DiskLayout& d) {
             std::vector<SectorRecord>& track = d.tracks[27];
             track[13].status = 0x10;  // R 14
             track.pop_back();         // R 16
             track.push_back(track[3]);
             track.back().status = 0xB0;  // a second R 4, which the search does not take
         },
         3,
         3840,
         16,
         {},
         {{27, 4, "duplicate-sector"}, {27, 14, "deleted-data"}}},
        {"DRIVER stops at a missing R 5; a failed read after it",
         [](DiskLayout& d) {
             std::vector<SectorRecord>& track = d.tracks[0];
             track[5].status = 0xB0;  // R 6
             track.erase(track.begin() + 4);
         },
         0,
         768,
         5,
         {},
         {}},
    };
    for (const Case& c : cases) {
        DiskLayout disk = syntheticSeriesDisk(1, 'A');
        c.change(disk);
        const Bytes image = writeDisk(disk);
        for (bool sectors : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (sectors ? ", with sectors" : ""));
            const ImageReport report = inspect(image, sectors);
            const PlannedFile& file = report.disks[0].tolvcut.files.at(c.file);
            EXPECT_EQ(file.bytes, c.bytes);
            ASSERT_TRUE(file.stop.has_value());
            EXPECT_EQ(file.stop->r, c.stopR);
            {
                SCOPED_TRACE("damage");
                expectEntriesOfTheRun(image, file.damage, c.damage);
            }
            {
                SCOPED_TRACE("marks");
                expectEntriesOfTheRun(image, file.marks, c.marks);
            }
            EXPECT_EQ(fileState(file), FileState::Short);
            const auto warnings = problemsWith(report, ProblemCode::CutFileDamaged);
            EXPECT_EQ(warnings.size(), c.damage.empty() ? 0u : 1u) << renderText(report, {});
        }
    }
}

// The damage of a file is that of the records its run takes, also where a
// search takes records no listing of the track holds.
TEST(FileDamage, TheRecordsTheRunTakesWhereTheListingDoesNotReach) {
    const std::size_t status = 8;  // the status byte of a record header
    // Track 25 (MUS100) says 7 records in its first one and 16 in the others:
    // the listing stops at 7, a search for R 9 walks on and takes it.
    DiskLayout counts = syntheticSeriesDisk(1, 'A');
    for (SectorRecord& record : counts.tracks[25]) {
        record.sectorCount = 16;
    }
    counts.tracks[25][0].sectorCount = 7;
    counts.tracks[25][8].status = 0xB0;
    const Bytes pastTheCount = writeDisk(counts);

    // Track 26 (MUS101) at an offset equal to the disk size: a copy of its
    // records stored after the disk, R 7 of them with a data CRC error.
    Bytes atTheEnd = writeDisk(syntheticSeriesDisk(1, 'A'));
    const std::vector<StoredRecord> stored = storedRecords(atTheEnd, 26);
    const std::size_t diskSize = atTheEnd.size();
    const std::size_t from = stored.front().offset;
    Bytes moved(
        atTheEnd.begin() + static_cast<std::ptrdiff_t>(from),
        atTheEnd.begin() + static_cast<std::ptrdiff_t>(storedRecords(atTheEnd, 27)[0].offset));
    moved[stored[6].offset - from + status] = 0xB0;
    append(atTheEnd, moved);
    putLE32(atTheEnd, trackTableField(0, 26), static_cast<std::uint32_t>(diskSize));

    struct Case {
        const char* what;
        const Bytes& image;
        std::size_t file;  // in the disk's plan
        int slot;
        int r;
        int record;
        std::size_t offset;
    };
    const Case cases[] = {
        {"a search past the first record's count", pastTheCount, 1, 25, 9, 8,
         storedRecords(pastTheCount, 25)[8].offset},
        {"a track at the disk's end", atTheEnd, 2, 26, 7, 6, diskSize + (stored[6].offset - from)},
    };
    for (const Case& c : cases) {
        for (bool sectors : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (sectors ? ", with sectors" : ""));
            const ImageReport report = inspect(c.image, sectors);
            const PlannedFile& file = report.disks[0].tolvcut.files.at(c.file);
            EXPECT_EQ(file.bytes, file.expected);
            ASSERT_EQ(file.damage.size(), 1u) << renderText(report, {});
            EXPECT_EQ(file.damage[0].slot, c.slot);
            EXPECT_EQ(file.damage[0].r, c.r);
            EXPECT_EQ(file.damage[0].record, c.record);
            EXPECT_EQ(static_cast<std::size_t>(file.damage[0].offset), c.offset);
            EXPECT_EQ(file.damage[0].code, ProblemCode::SectorStatus);
            EXPECT_NE(renderText(report, {})
                          .find(file.name + ": 1 damaged record: slot " + std::to_string(c.slot) +
                                " R " + std::to_string(c.r) + " data CRC error"),
                      std::string::npos);
        }
    }
    // The track at the disk's end is an empty slot to the report, which
    // says so, and to no one but tolvcut's reader a track.
    const ImageReport report = inspect(atTheEnd, true);
    EXPECT_TRUE(std::none_of(report.disks[0].tracks.begin(), report.disks[0].tracks.end(),
                             [](const TrackReport& t) { return t.slot == 26; }));
    const auto emptySlots = problemsWith(report, ProblemCode::TrackOffsetDiskSize);
    ASSERT_FALSE(emptySlots.empty());
    EXPECT_EQ(emptySlots[0]->disk, 0);
    EXPECT_NE(emptySlots[0]->message.find("slot 26 holds the disk size"), std::string::npos);
}

// The folder's end state: each file tolvcut's run leaves, in a line: its
// name, bytes and state, the disk it is from (index, then title and
// letter), the copies it replaced and the later disks that do not hold it.
std::string folderLine(const FolderFile& file) {
    const auto disk = [](const SourceDisk& d) {
        return concat(d.index, " (", d.title, std::string(1, d.letter), ")");
    };
    std::string line = concat(file.name, " ", file.bytes, " ", fileStateName(file.state), " from ",
                              disk(file.disk));
    for (const ReplacedCopy& copy : file.replaced) {
        line +=
            concat("; replaces ", disk(copy.disk), " ", copy.bytes, " ", fileStateName(copy.state));
    }
    for (const SourceDisk& d : file.notOn) {
        line += "; not on " + disk(d);
    }
    if (!file.damage.empty()) {
        line += "; " + damageSummary(file.damage);
    }
    if (!file.marks.empty()) {
        line += "; " + markSummary(file.marks);
    }
    return line;
}

std::vector<std::string> folderLines(const ImageReport& report) {
    std::vector<std::string> lines;
    // The report has to have an end state, which a report on one disk alone has not. The caller
    // checks that first where it is in doubt.
    for (const FolderFile& file : report.folder->files) {
        lines.push_back(folderLine(file));
    }
    return lines;
}

Bytes seriesImage(const std::vector<DiskLayout>& disks) {
    Bytes image;
    for (const DiskLayout& disk : disks) {
        append(image, writeDisk(disk));
    }
    return image;
}

DiskLayout seriesDisk(int title, char letter, const std::function<void(DiskLayout&)>& change) {
    DiskLayout disk = syntheticSeriesDisk(title, letter);
    change(disk);
    return disk;
}

// What tolvcut's run over each image leaves in the folder, as tolvcut itself
// writes (ExtractionTest): every file of a recognised disk's plan whose run
// yields a byte, a later disk's copy over an earlier one; a run that yields
// nothing leaves the earlier copy.
TEST(Folder, WhichDiskEachFileComesFrom) {
    const auto noTrack = [](int slot) { return [slot](DiskLayout& d) { d.tracks.erase(slot); }; };
    const auto status = [](int slot, std::size_t record) {
        return [slot, record](DiskLayout& d) { d.tracks[slot][record].status = 0xB0; };
    };
    Bytes sample;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    Bytes sixtyFive;
    for (int i = 0; i < d88::MaxDisks; ++i) {
        append(sixtyFive, plainDisk());
    }
    append(sixtyFive, writeDisk(syntheticSeriesDisk(1, 'A')));

    struct Case {
        const char* what;
        Bytes image;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"both titles: title 2's copies replace title 1's",
         sample,
         {"DRIVER 1536 complete from 4 (2A); replaces 0 (1A) 1536 complete",
          "MUS100 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
          "MUS101 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
          "MUS102 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
          "MUS103 4096 complete from 4 (2A)", "MUS104 4096 complete from 4 (2A)",
          "MUS200 4096 complete from 5 (2B); replaces 1 (1B) 4096 complete",
          "MUS201 4096 complete from 5 (2B); replaces 1 (1B) 4096 complete",
          "MUS202 4096 complete from 5 (2B)", "MUS203 4096 complete from 5 (2B)",
          "MUS204 4096 complete from 5 (2B)", "MUS205 4096 complete from 5 (2B)",
          "MUS206 4096 complete from 5 (2B)", "MUS207 4096 complete from 5 (2B)",
          "MUS208 4096 complete from 5 (2B)", "MUS209 4096 complete from 5 (2B)",
          "MUS210 4096 complete from 5 (2B)"}},
        {"title 2's disk A without MUS100's track keeps title 1's MUS100",
         seriesImage({syntheticSeriesDisk(1, 'A'), seriesDisk(2, 'A', noTrack(23))}),
         {"DRIVER 1536 complete from 1 (2A); replaces 0 (1A) 1536 complete",
          "MUS100 4096 complete from 0 (1A); not on 1 (2A)",
          "MUS101 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS102 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS103 4096 complete from 1 (2A)", "MUS104 4096 complete from 1 (2A)"}},
        {"a damaged DRIVER of title 1 replaced by a clean one of title 2",
         seriesImage({seriesDisk(1, 'A', status(0, 2)), syntheticSeriesDisk(2, 'A')}),
         {"DRIVER 1536 complete from 1 (2A); replaces 0 (1A) 1536 damaged",
          "MUS100 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS101 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS102 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS103 4096 complete from 1 (2A)", "MUS104 4096 complete from 1 (2A)"}},
        // The last copy written stands, whatever the earlier ones were.
        {"a damaged and a short copy of title 2 replace whole ones of title 1",
         seriesImage({syntheticSeriesDisk(1, 'A'), seriesDisk(2, 'A',
                                                              [status](DiskLayout& d) {
                                                                  status(0, 2)(d);
                                                                  d.tracks[24].erase(
                                                                      d.tracks[24].begin() + 8);
                                                              })}),
         {"DRIVER 1536 damaged from 1 (2A); replaces 0 (1A) 1536 complete; 1 damaged record: "
          "slot 0 R 3 data CRC error",
          "MUS100 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS101 2048 short from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS102 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS103 4096 complete from 1 (2A)", "MUS104 4096 complete from 1 (2A)"}},
        // Marks are what the disk holds: title 2's disk A whose DRIVER holds
        // two deleted-data marks and no failed read, as a real dump does.
        {"a DRIVER whose only marks are deleted data, and music with a failed read beside one",
         seriesImage({seriesDisk(2, 'A',
                                 [](DiskLayout& d) {
                                     d.tracks[0][2].deletedMark = 0x10;  // DRIVER, R 3
                                     d.tracks[0][6].status = 0x10;       // DRIVER, R 7
                                     d.tracks[23][0].status = 0xA0;      // MUS100, R 1
                                     d.tracks[23][12].deletedMark = 0x10;
                                     d.tracks[23][12].status = 0x10;  // MUS100, R 13
                                 })}),
         {"DRIVER 1536 complete from 0 (2A); 2 marked records: slot 0 R 3 deleted data; slot 0 R "
          "7 deleted data",
          "MUS100 4096 damaged from 0 (2A); 1 damaged record: slot 23 R 1 ID CRC error; 1 marked "
          "record: slot 23 R 13 deleted data",
          "MUS101 4096 complete from 0 (2A)", "MUS102 4096 complete from 0 (2A)",
          "MUS103 4096 complete from 0 (2A)", "MUS104 4096 complete from 0 (2A)"}},
        // A repeated address is a mark too; the copy it is in counts as whole
        // where a later disk replaces it.
        {"a copy with a repeated address replaced by a later disk's",
         seriesImage({seriesDisk(1, 'A',
                                 [](DiskLayout& d) {
                                     d.tracks[27].push_back(d.tracks[27][8]);  // MUS102, R 9
                                 }),
                      syntheticSeriesDisk(2, 'A')}),
         {"DRIVER 1536 complete from 1 (2A); replaces 0 (1A) 1536 complete",
          "MUS100 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS101 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS102 4096 complete from 1 (2A); replaces 0 (1A) 4096 complete",
          "MUS103 4096 complete from 1 (2A)", "MUS104 4096 complete from 1 (2A)"}},
        // A third disk A: every copy replaced in turn, in disk order. Disk
        // 1, which does not hold MUS100, now comes before the disk it is
        // from; and the short copy of a disk B's music is written all the same.
        {"copies replaced in turn, and a disk without the file before the one it is from",
         seriesImage({syntheticSeriesDisk(1, 'A'), seriesDisk(2, 'A', noTrack(23)),
                      syntheticSeriesDisk(1, 'A'),
                      seriesDisk(1, 'B',
                                 [](DiskLayout& d) {
                                     d.tracks[7].erase(d.tracks[7].begin() + 1, d.tracks[7].end());
                                 })}),
         {"DRIVER 1536 complete from 2 (1A); replaces 0 (1A) 1536 complete; replaces 1 (2A) 1536 "
          "complete",
          "MUS100 4096 complete from 2 (1A); replaces 0 (1A) 4096 complete",
          "MUS101 4096 complete from 2 (1A); replaces 0 (1A) 4096 complete; replaces 1 (2A) 4096 "
          "complete",
          "MUS102 4096 complete from 2 (1A); replaces 0 (1A) 4096 complete; replaces 1 (2A) 4096 "
          "complete",
          "MUS103 4096 complete from 1 (2A)", "MUS104 4096 complete from 1 (2A)",
          "MUS200 4096 complete from 3 (1B)", "MUS201 256 short from 3 (1B)"}},
        {"a game disk past the 64 disks tolvcut reads", sixtyFive, {}},
        {"no disk of the series", plainDisk(), {}},
        {"game disks C and user disks, which have nothing to cut",
         seriesImage({syntheticSeriesDisk(1, 'C'), syntheticSeriesDisk(2, 'U')}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport report = inspect(c.image);
        ASSERT_TRUE(report.folder.has_value());
        EXPECT_FALSE(report.folder->stoppedAt.has_value());
        EXPECT_EQ(folderLines(report), c.files);
        // With every sector listed the state is the same.
        EXPECT_EQ(folderLines(inspect(c.image, true)), c.files);
    }
}

TEST(Folder, InTheTextAfterTheDisksAndInTheJson) {
    const Bytes image =
        seriesImage({seriesDisk(1, 'A', [](DiskLayout& d) { d.tracks[0][2].status = 0xB0; }),
                     seriesDisk(2, 'A', [](DiskLayout& d) {
                         d.tracks.erase(23);
                         d.tracks[24][8].status = 0xB0;       // MUS101, R 9
                         d.tracks[24][2].deletedMark = 0x10;  // MUS101, R 3: a mark
                         d.tracks[25].resize(8);              // MUS102, R 1 to 8
                         d.tracks[26][0].status = 0x10;       // MUS103, R 1: a mark alone
                     })});
    const ImageReport report = inspect(image);
    const std::string text = renderText(report, {});
    const std::string section =
        "\nfiles the folder holds after the run: 6: 4 complete, 1 short, 1 damaged\n"
        "  DRIVER    1536 of  1536 bytes  complete  from disk 1 (title 2, game disk A); replaces "
        "disk 0's (damaged)\n"
        "  MUS100    4096 of  4096 bytes  complete  from disk 0 (title 1, game disk A); not on "
        "disk 1\n"
        "  MUS101    4096 of  4096 bytes  damaged   from disk 1 (title 2, game disk A); replaces "
        "disk 0's; 1 damaged record: slot 24 R 9 data CRC error; 1 marked record: slot 24 R 3 "
        "deleted data\n"
        "  MUS102    2048 of  4096 bytes  short     from disk 1 (title 2, game disk A); replaces "
        "disk 0's\n"
        "  MUS103    4096 of  4096 bytes  complete  from disk 1 (title 2, game disk A); 1 marked "
        "record: slot 26 R 1 deleted data\n"
        "  MUS104    4096 of  4096 bytes  complete  from disk 1 (title 2, game disk A)\n"
        "\nproblems: ";
    const std::size_t at = text.find(section);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_LT(text.find("\ndisk 1 at offset"), at);
    EXPECT_NE(renderText(inspect(plainDisk()), {})
                  .find("\nfiles the folder holds after the run: none\n\nproblems: "),
              std::string::npos);
    EXPECT_NE(renderText(inspect(seriesImage({syntheticSeriesDisk(2, 'B')})), {})
                  .find("\nfiles the folder holds after the run: 11, all complete\n"),
              std::string::npos);

    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(renderJson(report));
    std::vector<std::string> keys;
    for (const auto& member : document.items()) {
        keys.push_back(member.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"schema", "file", "size", "diskCount", "disks", "folder",
                                        "absent", "warnings", "counts", "looksLikeD88"}));
    const nlohmann::ordered_json& folder = document["folder"];
    ASSERT_EQ(folder.size(), 6u);
    EXPECT_EQ(
        folder[0].dump(),
        "{\"name\":\"DRIVER\",\"disk\":{\"index\":1,\"title\":2,\"disk\":\"A\"},\"bytes\":1536,"
        "\"state\":\"complete\",\"damage\":[],\"marks\":[],\"replaced\":[{\"index\":0,\"title\":1,"
        "\"disk\":"
        "\"A\",\"bytes\":1536,\"state\":\"damaged\"}],\"notOn\":[]}");
    EXPECT_EQ(
        folder[1].dump(),
        "{\"name\":\"MUS100\",\"disk\":{\"index\":0,\"title\":1,\"disk\":\"A\"},\"bytes\":4096,"
        "\"state\":\"complete\",\"damage\":[],\"marks\":[],\"replaced\":[],\"notOn\":[{\"index\":1,"
        "\"title\":2,\"disk\":\"A\"}]}");
    // The damage of a file is its disk's planned file's, entry for entry.
    EXPECT_EQ(folder[2]["state"], "damaged");
    EXPECT_EQ(folder[2]["damage"], document["disks"][1]["tolvcut"]["files"][2]["damage"]);
    EXPECT_EQ(folder[2]["damage"].size(), 1u);
    EXPECT_EQ(folder[2]["marks"], document["disks"][1]["tolvcut"]["files"][2]["marks"]);
    ASSERT_EQ(folder[2]["marks"].size(), 1u);
    const nlohmann::ordered_json& mark = folder[2]["marks"][0];
    EXPECT_EQ(mark["slot"], 24);
    EXPECT_EQ(mark["r"], 3);
    EXPECT_EQ(mark["record"], 2);
    EXPECT_EQ(mark["code"], "deleted-data");
    EXPECT_EQ(folder[3]["state"], "short");
    // A file whose only marks are deleted data is complete.
    EXPECT_EQ(folder[4]["state"], "complete");
    EXPECT_EQ(folder[4]["damage"].size(), 0u);
    EXPECT_EQ(folder[4]["marks"].size(), 1u);
    EXPECT_EQ(folder[3]["bytes"], 2048);

    // No disk of the series: no files. One disk alone: no end state at all,
    // as it needs every disk; neither text nor JSON says one.
    EXPECT_EQ(nlohmann::json::parse(renderJson(inspect(plainDisk())))["folder"],
              nlohmann::json::array());
    ImageReport one = report;
    ASSERT_TRUE(limitToDisk(one, 1));
    EXPECT_TRUE(nlohmann::json::parse(renderJson(one))["folder"].is_null());
    EXPECT_EQ(renderText(one, {}).find("files the folder holds"), std::string::npos);
}

// The game disks the file lacks, for each title of which it holds one: each
// with the files its plan cuts and, for each, the disk of another title the
// folder's file of that name comes from. Title 1's disk B and title 2's share
// MUS200 and MUS201. A disk that repeats is held once; a disk of the series
// that is no game disk (C, a user disk) makes no title held. One disk alone
// has no end state, and so nothing absent.
TEST(Folder, TheGameDisksTheFileLacks) {
    // A title's absent disk, its files by name with the index of the disk
    // the folder's file comes from, or -1 for none.
    using Files = std::vector<std::pair<std::string, int>>;
    struct Absent {
        int title;
        std::string disk;
        Files files;
    };
    const Files title2DiskB = {{"MUS200", -1}, {"MUS201", -1}, {"MUS202", -1}, {"MUS203", -1},
                               {"MUS204", -1}, {"MUS205", -1}, {"MUS206", -1}, {"MUS207", -1},
                               {"MUS208", -1}, {"MUS209", -1}, {"MUS210", -1}};
    Files afterTitle1DiskB = title2DiskB;
    afterTitle1DiskB[0].second = afterTitle1DiskB[1].second = 1;
    const Files title1DiskA = {{"DRIVER", -1}, {"MUS100", -1}, {"MUS101", -1}, {"MUS102", -1}};
    Files afterTitle2DiskA = title1DiskA;
    for (auto& file : afterTitle2DiskA) {
        file.second = 0;
    }
    const struct {
        const char* what;
        std::vector<std::pair<int, char>> disks;
        std::vector<Absent> absent;
    } cases[] = {
        {"title 2's disk A alone", {{2, 'A'}}, {{2, "B", title2DiskB}}},
        {"title 1 whole and title 2's disk A",
         {{1, 'A'}, {1, 'B'}, {2, 'A'}},
         {{2, "B", afterTitle1DiskB}}},
        {"title 2's disk A and title 1's disk B",
         {{2, 'A'}, {1, 'B'}},
         {{1, "A", afterTitle2DiskA}, {2, "B", afterTitle1DiskB}}},
        {"title 2 whole, disk A twice", {{2, 'A'}, {2, 'B'}, {2, 'A'}}, {}},
        {"disks C and U of title 1", {{1, 'C'}, {1, 'U'}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DiskLayout> disks;
        for (const auto& [title, letter] : c.disks) {
            disks.push_back(syntheticSeriesDisk(title, letter));
        }
        const ImageReport report = inspect(seriesImage(disks));
        nlohmann::json expected = nlohmann::json::array();
        for (const Absent& absent : c.absent) {
            nlohmann::json files = nlohmann::json::array();
            for (const auto& [name, from] : absent.files) {
                nlohmann::json disk = nullptr;
                if (from >= 0) {
                    disk = {
                        {"index", from},
                        {"title", c.disks[static_cast<std::size_t>(from)].first},
                        {"disk", std::string(1, c.disks[static_cast<std::size_t>(from)].second)}};
                }
                files.push_back({{"name", name}, {"from", disk}});
            }
            expected.push_back({{"title", absent.title}, {"disk", absent.disk}, {"files", files}});
        }
        EXPECT_EQ(nlohmann::json::parse(renderJson(report))["absent"], expected);
        ImageReport one = report;
        ASSERT_TRUE(limitToDisk(one, 0));
        EXPECT_TRUE(nlohmann::json::parse(renderJson(one))["absent"].is_null());
    }
}

// Bytes of which a read of the byte at `bad` fails, as a device fails on a
// bad block; and every read after it, as FileBytes says.
class FailingBytes final : public FileBytes {
public:
    // The bytes are held by reference and not copied, so they have to outlive this object.
    FailingBytes(const Bytes& bytes, std::int64_t bad) : bytes_(bytes), bad_(bad) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

    bool read(std::int64_t position, std::uint8_t* into, std::size_t count) override {
        // The read fails if the bad byte lies in the range from `position` up to but not including
        // `position + count`. With the bad byte at 100, ten bytes from 90 can still be read and
        // eleven cannot. The text left by the first failure makes every later read fail too,
        // wherever it is.
        if (!failure_.empty() ||
            (position <= bad_ && bad_ < position + static_cast<std::int64_t>(count))) {
            failure_ = "cannot read: Input/output error";
            return false;
        }
        // Nothing is checked against the size here, so a caller has to keep its reads within
        // size().
        std::copy_n(bytes_.begin() + position, count, into);
        return true;
    }

    const std::string& failure() const override { return failure_; }

private:
    const Bytes& bytes_;
    std::int64_t bad_;
    std::string failure_;
};

// A read of the file that fails in disk 5 stops the end state there, as it
// stops tolvcut's run: the files are those of disks 0 to 4. And the disks
// passed over to report one alone make no end state.
TEST(Folder, StopsWhereAReadOfTheFileFails) {
    Bytes sample;
    std::int64_t diskFive = 0;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            // The fifth index belongs to title 2's disk B: A, B, C and U of title 1 are 0 to 3 and
            // title 2's disk A is 4. The offset is the length of the sample before that disk is
            // added.
            if (title == 2 && letter == 'B') {
                diskFive = static_cast<std::int64_t>(sample.size());
            }
            append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
        }
    }
    // Placed in the data of the disk's first record and not in its header. The constructor can
    // then read the headers of the whole chain, and the failure comes when the sixth disk itself
    // is inspected.
    FailingBytes failing(sample, diskFive + d88::DiskHeaderSize + 100);
    ImageInspector inspector("image.d88", failing, false);
    ASSERT_FALSE(inspector.failed()) << "the chain's headers are read";
    std::size_t disks = 0;
    // The failing disk is counted: five are read whole, the sixth is begun and meets the error,
    // and moreDisks then ends the loop with two disks left. The error is asked for after the loop
    // and not at each step.
    while (inspector.moreDisks()) {
        inspector.nextDisk();
        ++disks;
    }
    ASSERT_TRUE(inspector.failed());
    EXPECT_EQ(disks, 6u);
    ASSERT_NE(inspector.folder(), nullptr);
    const FolderState& folder = *inspector.folder();
    EXPECT_EQ(folder.stoppedAt, 5);
    std::vector<std::string> lines;
    for (const FolderFile& file : folder.files) {
        lines.push_back(folderLine(file));
    }
    // MUS200 and MUS201 are still those of title 1, from disk 1. Title 2's disk B would have
    // replaced them and added nine more, but it is the disk the read failed in, and nothing of it
    // counts.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "DRIVER 1536 complete from 4 (2A); replaces 0 (1A) 1536 complete",
                         "MUS100 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
                         "MUS101 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
                         "MUS102 4096 complete from 4 (2A); replaces 0 (1A) 4096 complete",
                         "MUS103 4096 complete from 4 (2A)", "MUS104 4096 complete from 4 (2A)",
                         "MUS200 4096 complete from 1 (1B)", "MUS201 4096 complete from 1 (1B)"}));
    EXPECT_NE(renderTextFolder(folder).find(
                  "\nfiles the folder holds after the run: 8, all complete\n  from the disks "
                  "before disk 5 only: a read of the file fails in disk 5, and tolvcut's run "
                  "stops where it meets the failure\n  DRIVER "),
              std::string::npos)
        << renderTextFolder(folder);

    MemoryBytes whole(sample.data(), sample.size());
    ImageInspector one("image.d88", whole, false);
    // Disks 0 to 4 are passed over without being inspected, so what they would have left in the
    // folder is not known. The pointer is null for that reason, though this file reads without any
    // failure.
    one.skipTo(5);
    one.nextDisk();
    EXPECT_EQ(one.folder(), nullptr);
}

// One-sided media: the layout found from the records, and addresses checked
// against it. The records' C and H are read back from the image's bytes.
TEST(Layout, OneSidedImagesInEitherLayout) {
    // The same 40 tracks laid out both ways. With a track a slot they fill slots 0 to 39,
    // otherwise the even slots 0 to 78. Each has to be recognised and come out without a problem,
    // so neither layout is taken for a fault of the other.
    struct Case {
        const char* what;
        std::uint8_t media;
        bool onePerSlot;  // slot = C; else slot = 2C + H on even slots only
    };
    const Case cases[] = {
        {"1D, a track a slot", 0x30, true},
        {"1D, two-sided numbering", 0x30, false},
        {"1DD, a track a slot", 0x40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk;
        disk.mediaType = c.media;
        for (int cylinder = 0; cylinder < 40; ++cylinder) {
            const int slot = c.onePerSlot ? cylinder : 2 * cylinder;
            // The track is always made as that of slot 0, which gives it head 0, and the cylinder
            // is put in afterwards. Made for its own slot, a track in slot 1 would get head 1,
            // which a one-sided disk has not.
            disk.tracks[slot] = formattedTrack(0, 16, 1, [](int) { return Bytes(256, 0xE5); });
            for (SectorRecord& record : disk.tracks[slot]) {
                record.c = static_cast<std::uint8_t>(cylinder);
            }
        }
        Bytes image = writeDisk(disk);
        const ImageReport clean = inspect(image);
        EXPECT_EQ(clean.disks[0].layout, c.onePerSlot ? Layout::OnePerSlot : Layout::TwoSided);
        EXPECT_TRUE(clean.problems.empty()) << renderText(clean, {});
        const std::string text = renderText(clean, {});
        // 40 * 16 * 256 = 163840 bytes, or 160 KiB. The figures are the same for both layouts: the
        // highest slot in use, 39 or 78, must not be taken for the number of cylinders.
        EXPECT_NE(
            text.find("  geometry       40 cylinders x 1 head, 16 x 256 bytes a track, 160 KiB"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find(c.onePerSlot ? "one track a slot (slot = C)"
                                         : "two-sided numbering (slot = 2C + H)"),
                  std::string::npos);
        const nlohmann::json document = nlohmann::json::parse(renderJson(clean));
        EXPECT_EQ(document["disks"][0]["layout"], c.onePerSlot ? "one-per-slot" : "two-sided");

        // A record out of place is told against the layout.
        const int slot = c.onePerSlot ? 7 : 14;
        const std::vector<StoredRecord> stored = storedRecords(image, slot);
        ASSERT_EQ(stored[3].header[0], 7);
        // C is the first byte of a record header, so the record's offset is the place to change.
        // Slot 7 in one layout and slot 14 in the other are both cylinder 7, which the check above
        // confirms and the message gives as what was expected.
        image[stored[3].offset] = 9;  // its C
        const ImageReport moved = inspect(image);
        const auto mismatches = problemsWith(moved, ProblemCode::AddressMismatch);
        ASSERT_EQ(mismatches.size(), 1u) << renderText(moved, {});
        EXPECT_EQ(mismatches[0]->slot, slot);
        EXPECT_EQ(mismatches[0]->offset, static_cast<std::int64_t>(stored[3].offset));
        EXPECT_NE(mismatches[0]->message.find(concat("C 9 H 0 in slot ", slot, " (C 7 H 0")),
                  std::string::npos)
            << mismatches[0]->message;
    }
}

// Tracks against what their media holds: the media named that fits.
TEST(Layout, MediaThatCannotHoldTheTracks) {
    struct Case {
        const char* what;
        std::uint8_t media;
        int slots;
        int sectors;
        int sizeCode;
        const char* fits;  // null: not flagged
        // A record more in each track, of this many data bytes (of N 1, a
        // size that need not be 256 and is no more); 0 for none.
        int extraBytes = 0;
        // Slots from here to the last present, each an empty track; -1 for none.
        int emptyFrom = -1;
        const char* says = "";  // a part of the message
        // The last record of each track with this size code or this many
        // data bytes, the two disagreeing; -1 for as the others.
        int lastSizeCode = -1;
        int lastDataBytes = -1;
        // How the slots number the tracks: slot = 2C + H, or slot = C, or
        // slot = 2C on the even slots only (of head 0).
        enum { TwoSided, OnePerSlot, HeadZero } numbering = TwoSided;
    };
    const Case cases[] = {
        {"PC-88 2D, 5 x 1024", 0x00, 80, 5, 3, nullptr},
        {"2D, 16 x 256 on 85 slots", 0x00, 85, 16, 1, "2DD"},
        {"2D, 16 x 256 on 84 slots", 0x00, 84, 16, 1, nullptr},
        // The media named for what the tracks need, at the edge of each.
        {"2D, a track of 6250 bytes on 85 slots", 0x00, 85, 24, 1, "2DD", 106},
        {"2D, a track of 12500 bytes on 85 slots", 0x00, 85, 12, 3, "2HD", 212},
        {"2D, 8 x 1024", 0x00, 4, 8, 3, "2HD"},
        {"2DD, 8 x 1024", 0x10, 4, 8, 3, "2HD"},
        {"2HD, 8 x 1024 on 154 slots", 0x20, 154, 8, 3, nullptr},
        // The 1.68 MB layout: a 3.5-inch HD track at 300 rpm holds 12,500 bytes.
        {"2HD, 21 x 512 on 160 slots", 0x20, 160, 21, 2, nullptr},
        {"2HD, 13 x 1024", 0x20, 2, 13, 3, nullptr},  // fits none
        // Of tracks that hold as much, the first is named.
        {"2D, two slots of 26 x 256", 0x00, 2, 26, 1, "2HD", 0, -1,
         "slot 0 holds 6656 data bytes, more than the 6250 of a 2D track"},
        {"2D, a track of 6250 bytes", 0x00, 2, 24, 1, nullptr, 106},
        {"2D, a track of 6251 bytes", 0x00, 2, 24, 1, "2HD", 107, -1,
         "slot 0 holds 6251 data bytes"},
        {"2HD, a track of 12500 bytes", 0x20, 2, 12, 3, nullptr, 212},
        {"2HD, a track of 12501 bytes", 0x20, 2, 12, 3, nullptr, 213, -1,
         "slot 0 holds 12501 data bytes, more than the 12500 of a 2HD track: more than any"},
        // A record whose data size and size code disagree counts as the
        // smaller: size-mismatch says the rest.
        {"2D, 16 x 256, the last of 53248 bytes", 0x00, 2, 16, 1, nullptr, 0, -1, "", -1, 53248},
        {"2D, 16 x 256, the last of N 6", 0x00, 2, 16, 1, nullptr, 0, -1, "", 6},
        {"2D, 16 x 256, the last of 2560 bytes", 0x00, 2, 16, 1, nullptr, 0, -1, "", -1, 2560},
        {"2D, 16 x 256, the last of 8192 bytes and N 5", 0x00, 2, 16, 1, "2HD", 0, -1,
         "slot 0 holds 7936 data bytes", 5, 8192},
        // A one-sided media byte on tracks of both heads, at slot 2C + H.
        {"1D, 16 x 256 on 80 slots", 0x30, 80, 16, 1, "2D", 0, -1,
         "media byte 0x30 (1D), but slot 1 holds the records of cylinder 0 head 1, a head that a "
         "1D disk lacks: the layout fits 2D"},
        {"1DD, 16 x 256 on 160 slots", 0x40, 160, 16, 1, "2DD", 0, -1,
         "slot 1 holds the records of cylinder 0 head 1, a head that a 1DD disk lacks"},
        {"1DD, 8 x 1024 on 4 slots", 0x40, 4, 8, 3, "2HD", 0, -1,
         "slot 0 holds 8192 data bytes, more than the 6250 of a 1DD track, and slot 1 holds the "
         "records of cylinder 0 head 1"},
        // A one-sided disk of one head, against the 42 cylinders of 1D.
        {"1D, a track a slot on 80 slots", 0x30, 80, 16, 1, "1DD", 0, -1,
         "media byte 0x30 (1D), but the tracks run to cylinder 79, past the 42 cylinders of a 1D "
         "disk: the layout fits 1DD",
         -1, -1, Case::OnePerSlot},
        {"1D, a track a slot on 42 slots", 0x30, 42, 16, 1, nullptr, 0, -1, "", -1, -1,
         Case::OnePerSlot},
        {"1D, a track a slot on 43 slots", 0x30, 43, 16, 1, "1DD", 0, -1,
         "the tracks run to cylinder 42, past the 42 cylinders", -1, -1, Case::OnePerSlot},
        {"1D, head 0 of 160 slots", 0x30, 160, 16, 1, "1DD", 0, -1,
         "the tracks run to cylinder 79, past the 42 cylinders of a 1D disk: the layout fits 1DD",
         -1, -1, Case::HeadZero},
        {"1DD, a track a slot on 80 slots", 0x40, 80, 16, 1, nullptr, 0, -1, "", -1, -1,
         Case::OnePerSlot},
        // An empty track needs no slot of the disk.
        {"2D, 16 x 256 on 84 slots, slots 84 to 163 present but empty", 0x00, 84, 16, 1, nullptr, 0,
         84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk;
        disk.mediaType = c.media;
        for (int slot = 0; slot < c.slots; ++slot) {
            if (c.numbering == Case::HeadZero && slot % 2 == 1) {
                continue;
            }
            disk.tracks[slot] = formattedTrack(slot, c.sectors, c.sizeCode, [&](int) {
                return Bytes(static_cast<std::size_t>(128 << c.sizeCode), 0);
            });
            if (c.numbering == Case::OnePerSlot) {
                for (SectorRecord& record : disk.tracks[slot]) {
                    record.c = static_cast<std::uint8_t>(slot);
                    record.h = 0;
                }
            }
            if (c.lastSizeCode >= 0) {
                disk.tracks[slot].back().n = static_cast<std::uint8_t>(c.lastSizeCode);
            }
            if (c.lastDataBytes >= 0) {
                disk.tracks[slot].back().data.assign(static_cast<std::size_t>(c.lastDataBytes), 0);
            }
            if (c.extraBytes > 0) {
                SectorRecord extra = disk.tracks[slot].back();
                extra.r = static_cast<std::uint8_t>(c.sectors + 1);
                extra.n = 1;
                extra.data.assign(static_cast<std::size_t>(c.extraBytes), 0);
                disk.tracks[slot].push_back(extra);
            }
        }
        for (int slot = c.emptyFrom; slot >= 0 && slot < d88::TrackSlots; ++slot) {
            SectorRecord empty;
            empty.sectorCount = 0;
            disk.tracks[slot] = {empty};
        }
        const ImageReport report = inspect(writeDisk(disk));
        const auto found = problemsWith(report, ProblemCode::MediaLayoutMismatch);
        const bool tooLarge =
            c.sectors * (128 << c.sizeCode) + c.extraBytes > (c.media == 0x20 ? 12500 : 6250);
        if (c.fits == nullptr && !tooLarge) {
            EXPECT_TRUE(found.empty()) << found[0]->message;
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->disk, 0);
        EXPECT_NE(found[0]->message.find(c.fits != nullptr ? concat("the layout fits ", c.fits)
                                                           : std::string("more than any medium")),
                  std::string::npos)
            << found[0]->message;
        EXPECT_NE(found[0]->message.find(c.says), std::string::npos) << found[0]->message;
    }
}

// The layout of a one-sided disk from its records' C and H, whatever the
// slots they lie in: the one they agree with more often, two-sided where
// neither wins.
TEST(Layout, TheOneTheRecordsAgreeWithMoreOften) {
    struct Home {
        int slot;
        int c;
        int h;
    };
    struct Case {
        const char* what;
        std::vector<Home> tracks;  // a track of 16 records of this C and H in each slot
        Layout layout;
    };
    // In the last row slot 0 agrees with both layouts, slot 1 with neither, and slot 2 as C 2 H 0
    // with one track a slot. That makes two tracks against one. Two-sided numbering would want C 1
    // H 0 in slot 2.
    const Case cases[] = {
        {"only slot 0, C 0 H 0: both agree", {{0, 0, 0}}, Layout::TwoSided},
        {"only slot 1, C 1 H 0", {{1, 1, 0}}, Layout::OnePerSlot},
        {"only slot 1, C 0 H 1", {{1, 0, 1}}, Layout::TwoSided},
        {"only slot 0, C 0 H 1: neither agrees", {{0, 0, 1}}, Layout::TwoSided},
        {"slots 0 to 2 as C 0 H 0, C 0 H 0, C 2 H 0",
         {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}},
         Layout::OnePerSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk;
        disk.mediaType = 0x30;  // 1D
        for (const Home& home : c.tracks) {
            // Made as a track of slot 0 and then given the address of the row, so that slot and
            // address can disagree. All 16 records of a track say the same, and each track weighs
            // as much as another.
            disk.tracks[home.slot] = formattedTrack(0, 16, 1, [](int) { return Bytes(256, 0); });
            for (SectorRecord& record : disk.tracks[home.slot]) {
                record.c = static_cast<std::uint8_t>(home.c);
                record.h = static_cast<std::uint8_t>(home.h);
            }
        }
        const ImageReport report = inspect(writeDisk(disk));
        ASSERT_EQ(report.disks.size(), 1u);
        EXPECT_EQ(report.disks[0].layout, c.layout);
        EXPECT_EQ(nlohmann::json::parse(renderJson(report))["disks"][0]["layout"],
                  c.layout == Layout::OnePerSlot ? "one-per-slot" : "two-sided");
    }
}

// The text for people: geometry, headings, problems grouped, a short verdict
// for the disks that are not the series', and a file that is no image.
TEST(Text, ProblemsOfACodeAreOneLineUnlessAllAreAsked) {
    // Three records in each of two tracks give six problems of one code on one disk. The grouped
    // line names the number, the span of slots and the first message, and does without a place for
    // each.
    const ImageReport report = inspect(damagedDisk([](DiskLayout& d) {
        for (int slot : {0, 1}) {
            for (std::size_t i : {2u, 3u, 4u}) {
                d.tracks[slot][i].status = 0xB0;
            }
        }
    }));
    const std::string grouped = renderText(report, {});
    EXPECT_NE(grouped.find("  warning  sector-status              disk 0: 6 times, slots 0-1; the "
                           "first: status 0xB0 (data CRC error)\n"),
              std::string::npos)
        << grouped;
    for (const TextDetail& detail :
         {TextDetail{false, true, false}, TextDetail{false, false, true}}) {
        const std::string all = renderText(report, detail);
        std::size_t lines = 0;
        // The code is searched for with its spaces, as it stands in the column of a problem line,
        // and each hit is a line of its own. Listing the sectors leads to the single lines just as
        // asking for all problems does.
        for (std::size_t at = all.find("  sector-status "); at != std::string::npos;
             at = all.find("  sector-status ", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 6u) << all;
    }
    EXPECT_NE(
        grouped.find("  geometry       1 cylinder x 2 heads, 16 x 256 bytes a track, 8 KiB\n"),
        std::string::npos);

    // Problems of one track name their slot, once.
    const std::string oneTrack = renderText(inspect(damagedDisk([](DiskLayout& d) {
                                                for (std::size_t i : {2u, 3u, 4u, 5u}) {
                                                    d.tracks[1][i].status = 0xB0;
                                                }
                                            })),
                                            {});
    EXPECT_NE(oneTrack.find("  warning  sector-status              disk 0: 4 times, slot 1; the "
                            "first: status 0xB0 (data CRC error)\n"),
              std::string::npos)
        << oneTrack;
}

// The geometry line and the tracks' sizes column: each data size of a
// track once, at most four of them, and at most four shapes of track.
TEST(Text, TheGeometryLineAndTheSizesOfTheTracks) {
    struct Case {
        const char* what;
        std::function<void(DiskLayout&)> change;
        std::string geometry;
        std::string sizes;  // slot 1's sizes column
    };
    const auto dataSizes = [](std::vector<std::size_t> sizes) {
        return [=](DiskLayout& d) {
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                d.tracks[1][i].data.resize(sizes[i]);
            }
        };
    };
    const Case cases[] = {
        {"one shape", [](DiskLayout&) {}, "1 cylinder x 2 heads, 16 x 256 bytes a track, 8 KiB",
         "256"},
        {"two data sizes", dataSizes({256, 512}),
         "1 cylinder x 2 heads, mixed: 16 x 256, 16 records of 256,512 bytes a track, 8.2 KiB",
         "256,512"},
        {"four data sizes", dataSizes({256, 128, 512, 1024}),
         "1 cylinder x 2 heads, mixed: 16 x 256, 16 records of 256,128,512,1024 bytes a track, "
         "8.9 KiB",
         "256,128,512,1024"},
        {"five data sizes", dataSizes({256, 128, 512, 1024, 2048}),
         "1 cylinder x 2 heads, mixed: 16 x 256, 16 records of 256,128,512,1024,... bytes a "
         "track, 10.6 KiB",
         "256,128,512,1024,..."},
        {"five shapes",
         [](DiskLayout& d) {
             for (int slot = 2; slot < 5; ++slot) {
                 d.tracks[slot] =
                     formattedTrack(slot, 16 - slot, 1, [](int) { return Bytes(256, 0); });
             }
             d.tracks[1].resize(15);
         },
         "3 cylinders x 2 heads, mixed: 16 x 256, 15 x 256, 14 x 256, 13 x 256, ... bytes a track, "
         "17.5 KiB",
         "256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            renderText(inspect(damagedDisk(c.change)), TextDetail{true, false, false});
        EXPECT_NE(text.find("\n  geometry       " + c.geometry + "\n"), std::string::npos) << text;
        // The sizes, the sixth column of slot 1's row.
        std::smatch row;
        ASSERT_TRUE(
            std::regex_search(text, row, std::regex("\n +1 +\\d+ +\\d+ +\\S+ +\\S+ +(\\S+)")))
            << text;
        EXPECT_EQ(row[1], c.sizes) << text;
    }
}

// A count of one with its noun in the singular, in the lines of the text
// and the errors of a dump, where no problem's message says it.
TEST(Text, ACountOfOneTakesTheSingular) {
    struct Case {
        const char* what;
        std::function<Bytes()> image;
        std::string line;
    };
    // A disk whose track 0 holds one record, R `r`.
    const auto oneRecord = [](int r) {
        DiskLayout disk;
        disk.tracks[0] = formattedTrack(0, 1, 1, [](int) { return Bytes(256, 0); });
        disk.tracks[0][0].r = static_cast<std::uint8_t>(r);
        return writeDisk(disk);
    };
    const Case cases[] = {
        {"a file of 1 byte", [] { return Bytes(1, 0); }, "image.d88: 1 byte, 0 disks\n"},
        {"a disk of 1 sector", [&] { return oneRecord(1); },
         "\n  tracks         1 present, 1 sector\n"},
        {"a track 0 of 1 sector, not the label's", [&] { return oneRecord(2); },
         "); track 0 holds 1 sector, R 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = renderText(inspect(c.image()), TextDetail{false, true, false});
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    const Bytes image = oneRecord(1);
    const ImageReport report = inspectImage("image.d88", image.data(), image.size(), true);
    std::string text;
    std::string error;
    EXPECT_FALSE(dumpRecord(report, image.data(), image.size(), {0, 0, 1}, false, text, error));
    EXPECT_EQ(error, "slot 0 of disk 0 holds 1 record, so no record 1");
}

TEST(Text, ADiskNotOfTheSeriesIsOneLine) {
    const ImageReport report = inspect(plainDisk());
    // Disk and text have nothing of the series in them, and the short form keeps its label texts
    // out as well. They are part of the reason, which comes on the line below when the sectors are
    // asked for.
    const std::string text = renderText(report, {});
    EXPECT_NE(text.find("  tolvcut        not a disk of the series\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("TOLVANIK"), std::string::npos);
    const std::string detailed = renderText(report, TextDetail{false, true, false});
    EXPECT_NE(detailed.find("  tolvcut        not a disk of the series\n                 the label "
                            "text"),
              std::string::npos)
        << detailed;
}

TEST(Text, AFileThatIsNoImageSaysSoFirst) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.resize(4000, 0x41);
    for (const Bytes& bytes : {png, Bytes{}, Bytes(300, 0)}) {
        const ImageReport report = inspect(bytes);
        EXPECT_FALSE(report.looksLikeD88);
        EXPECT_EQ(
            renderText(report, {}).rfind("image.d88: this does not look like a D88 image\n", 0),
            0u);
        EXPECT_EQ(nlohmann::json::parse(renderJson(report))["looksLikeD88"], false);
    }
    // A file is a D88 image when tolvcut recognises a disk in it, or when
    // its first header makes sense: a size field of 688 or more (past the
    // file's end a dump cut short), a known media byte, and no track or one
    // that starts after the header and inside the disk. A damaged dump is
    // still a D88 image.
    const auto everyTrackAt = [](std::uint32_t offset) {
        return [offset](Bytes& b) {
            for (int slot : {0, 1}) {
                putLE32(b, trackTableField(0, slot), offset);
            }
        };
    };
    Bytes seriesDisk = writeDisk(syntheticSeriesDisk(1, 'A'));
    const struct {
        const char* what;
        Bytes image;
        bool isD88;
    } cases[] = {
        {"a plain disk", plainDisk(), true},
        {"a size field below a header's",
         patched(plainDisk(), [](Bytes& b) { putLE32(b, diskSizeField(0), 100); }), false},
        {"a dump cut short: its size field past the file's end",
         Bytes(plainDisk().begin(), plainDisk().end() - 300), true},
        {"a size field one byte past the file's end",
         patched(plainDisk(),
                 [](Bytes& b) {
                     putLE32(b, diskSizeField(0), static_cast<std::uint32_t>(b.size()) + 1);
                 }),
         true},
        {"an unknown media byte", patched(plainDisk(), [](Bytes& b) { b[0x1B] = 0x55; }), false},
        {"an unknown media byte on a disk tolvcut recognises",
         patched(seriesDisk, [](Bytes& b) { b[0x1B] = 0xD7; }), true},
        {"one more track table entry inside the header, beside two good tracks",
         patched(plainDisk(), [](Bytes& b) { putLE32(b, trackTableField(0, 5), 28); }), true},
        {"every track inside the header", patched(plainDisk(), everyTrackAt(300)), false},
        {"every track at or past the disk's size",
         patched(plainDisk(), everyTrackAt(static_cast<std::uint32_t>(PlainSize))), false},
        {"no track at all", patched(plainDisk(), everyTrackAt(0)), true},
        // A picture's bytes taken for a header: a size field of 2 GB, which
        // tracks of noise lie inside, but none within the file.
        {"a size field of 2 GB and no track within the file",
         patched(plainDisk(),
                 [](Bytes& b) {
                     putLE32(b, diskSizeField(0), 0x7C1B5A00);
                     putLE32(b, trackTableField(0, 0), 0x10203040);
                     putLE32(b, trackTableField(0, 1), 0x01020304);
                 }),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageReport report = inspect(c.image);
        EXPECT_EQ(report.looksLikeD88, c.isD88);
        EXPECT_EQ(nlohmann::json::parse(renderJson(report))["looksLikeD88"], c.isD88);
        EXPECT_EQ(renderText(report, {}).find("this does not look like a D88 image"),
                  c.isD88 ? std::string::npos : 0u + std::strlen("image.d88: "));
    }
}

TEST(Dump, BytesAsHexdumpShowsThem) {
    // As `hexdump -C` prints them.
    const auto text = [](const std::string& chars) { return Bytes(chars.begin(), chars.end()); };
    // Four lines of 16 bytes. The second repeats the first and becomes the star, the third has the
    // A at 32 = 0x20, and the fourth is zeros again. It is compared with the line before it, not
    // with the first, and is therefore printed in full.
    Bytes capitalA(64, 0);
    capitalA[32] = 'A';
    // 0x7F and 0x80 lie just outside the printable range and become dots, while 0x7E and the space
    // stay. Ten bytes leave the hex columns short, and the characters still have to begin in their
    // usual column.
    const Bytes edges = {'a', 0x7F, 0x80, '~', ' ', 'J', 'K', 'L', 'M', 'N'};
    const std::string zeros =
        "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string shown;
        // The bytes shown start this far into `bytes`: those before are no
        // part of them, as a record's header is none of its data.
        std::size_t from = 0;
    };
    // The dump ends with a line that holds the length alone, in hexadecimal: 6 bytes give 00000006
    // and 136 give 00000088. Without any bytes there is no such line either. After a star it is
    // the one sign of how far the repeats went.
    const Case cases[] = {
        {"a line cut short", text("Hello\n"),
         "00000000  48 65 6c 6c 6f 0a                                 |Hello.|\n"
         "00000006\n"},
        {"a repeated line", capitalA,
         "00000000  " + zeros +
             "*\n"
             "00000020  41 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |A...............|\n"
             "00000030  " +
             zeros + "00000040\n"},
        {"the printable edges", edges,
         "00000000  61 7f 80 7e 20 4a 4b 4c  4d 4e                    |a..~ JKLMN|\n"
         "0000000a\n"},
        {"nothing", {}, ""},
        // Lines repeated again and again are one "*".
        {"256 zero bytes", Bytes(256, 0), "00000000  " + zeros + "*\n00000100\n"},
        // A last line cut short is no repeat, though its bytes begin the line before.
        {"136 zero bytes", Bytes(136, 0),
         "00000000  " + zeros +
             "*\n"
             "00000080  00 00 00 00 00 00 00 00                           |........|\n"
             "00000088\n"},
        {"a line, then its first half", text("ABCDEFGHIJKLMNOPABCDEFGH"),
         "00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|\n"
         "00000010  41 42 43 44 45 46 47 48                           |ABCDEFGH|\n"
         "00000018\n"},
        {"the first line, the same as the bytes before it", Bytes(32, 0),
         "00000000  " + zeros + "00000010\n", 16},
    };
    for (const Case& c : cases) {
        // The length shrinks by as much as the start moves on. In the last row 16 zeros lie right
        // before the bytes shown: a comparison that looked back over the start would print a star
        // in place of the first line.
        EXPECT_EQ(hexdumpText(c.bytes.data() + c.from, c.bytes.size() - c.from), c.shown) << c.what;
    }
}

TEST(Dump, TheRecordAtItsPlace) {
    // A place is disk, slot and record, all from 0. It has to have three parts that are numbers,
    // none below 0 and none too large to be held. A text that fails gives no value at all.
    EXPECT_FALSE(parseRecordPlace("1:2"));
    EXPECT_FALSE(parseRecordPlace("1:2:x"));
    EXPECT_FALSE(parseRecordPlace("-1:2:3"));
    EXPECT_FALSE(parseRecordPlace("1:2:99999999999"));
    ASSERT_TRUE(parseRecordPlace("1:25:3"));
    EXPECT_EQ(parseRecordPlace("1:25:3")->slot, 25);

    Bytes image = writeDisk(formattedDisk(2));
    append(image, writeDisk(syntheticSeriesDisk(1, 'A')));
    // The cut is within the last record of slot 27, which keeps 256 - 100 = 156 of its data bytes.
    // Its header is whole, so it can still be listed and dumped, with the shortage named.
    image.resize(image.size() - 100);  // the last record of disk 1 is cut short
    const ImageReport report = inspectImage("image.d88", image.data(), image.size(), true);
    const std::size_t second = static_cast<std::size_t>(PlainSize);
    std::string text;
    std::string error;
    // The data as stored: the record's bytes, walked to here from the header.
    const std::vector<StoredRecord> stored =
        storedRecords(Bytes(image.begin() + static_cast<std::ptrdiff_t>(second), image.end()), 25);
    // The walk started at disk 1, so the disk's own offset is added, and 16 more for the record's
    // header. An offset counted from the disk's start would point into disk 0 here.
    const std::size_t data = second + stored[3].offset + 16;
    // The flag asks for the raw data: the result is the record's bytes and nothing else, held in a
    // string that may contain zeros. Without it the header's fields and a hex dump are written.
    ASSERT_TRUE(dumpRecord(report, image.data(), image.size(), {1, 25, 3}, true, text, error));
    EXPECT_EQ(Bytes(text.begin(), text.end()),
              Bytes(image.begin() + static_cast<std::ptrdiff_t>(data),
                    image.begin() + static_cast<std::ptrdiff_t>(data + 256)));
    ASSERT_TRUE(dumpRecord(report, image.data(), image.size(), {1, 25, 3}, false, text, error));
    EXPECT_EQ(text.rfind(concat("disk 1 slot 25 record 3: header at file offset ", data - 16,
                                ", data at ", data, "\n  C 12  H 1  R 4  N 1  count 16\n"),
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("00000100\n"), std::string::npos);
    EXPECT_NE(text.find("\n  size 256\n00000000  "), std::string::npos)
        << "a whole record: " << text;
    ASSERT_TRUE(dumpRecord(report, image.data(), image.size(), {1, 27, 15}, false, text, error));
    // 156 is 0x9c, the length in the last line of the dump. The size from the header is still
    // shown, so the two numbers side by side say how much is missing.
    EXPECT_NE(text.find("  size 256, of which the file holds 156\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0000009c\n"), std::string::npos) << text;
    // A disk, a slot and a record that do not exist, each the first thing wrong with its place.
    // Slot 1 has records 0 to 15, so 16 is one past the last. Each has to leave a reason in
    // `error`.
    for (const RecordPlaceName& missing :
         {RecordPlaceName{2, 0, 0}, RecordPlaceName{0, 5, 0}, RecordPlaceName{0, 1, 16}}) {
        EXPECT_FALSE(dumpRecord(report, image.data(), image.size(), missing, false, text, error));
        EXPECT_FALSE(error.empty());
    }
}

// A record by its address, as tolvcut's search finds it in the slot the
// disk's layout gives: the very dump of its place where the track lists it,
// the record itself where the search reads on past the listing, and why
// there is none where the search does not find it.
TEST(Dump, TheRecordAtItsAddress) {
    // An address is disk, C, H, R and N, so five parts, while a place has three; neither parser
    // takes the form of the other. C to N are bytes in a record header, so 255 is accepted and 256
    // is not.
    EXPECT_FALSE(parseRecordAddress("0:1:2:3"));
    EXPECT_FALSE(parseRecordAddress("0:1:2:3:4:5"));
    EXPECT_FALSE(parseRecordAddress("0:256:0:1:1"));
    EXPECT_FALSE(parseRecordAddress("0:0:0:1:x"));
    EXPECT_FALSE(parseRecordPlace("0:1:2:3:4"));
    ASSERT_TRUE(parseRecordAddress("1:12:1:4:255"));
    EXPECT_EQ(parseRecordAddress("1:12:1:4:255")->n, 255);

    // Disk 0 two-sided, its slot 0 as the search sees it: records 0 to 9
    // listed (the first says 10), but record 9's count keeps the search on
    // through the six stored after them. Disk 1 one-sided, a track a slot.
    Bytes image = hiddenRecords([](DiskLayout& d) { d.tracks[0][9].sectorCount = 16; });
    DiskLayout oneSided;
    oneSided.mediaType = 0x30;
    for (int cylinder = 0; cylinder < 10; ++cylinder) {
        // The same filler as the plain disk has, counted by cylinder. The track is made as slot
        // 0's and gets its cylinder afterwards, as a one-sided disk has head 0 throughout.
        oneSided.tracks[cylinder] = formattedTrack(0, 16, 1, [cylinder](int r) {
            return Bytes(256, static_cast<std::uint8_t>(cylinder * 16 + r));
        });
        for (SectorRecord& record : oneSided.tracks[cylinder]) {
            record.c = static_cast<std::uint8_t>(cylinder);
        }
    }
    append(image, writeDisk(oneSided));
    // Disk 2: the search of slot 0 stops after record 5, whose count is 6.
    append(image, damagedDisk([](DiskLayout& d) { d.tracks[0][5].sectorCount = 6; }));
    const ImageReport report = inspect(image, true);
    ASSERT_EQ(report.disks.size(), 3u);
    ASSERT_EQ(report.disks[1].layout, Layout::OnePerSlot);
    std::string text;
    std::string error;
    // Both strings are emptied first, so that what a test reads comes from this call. The check
    // for an empty text after a failure would otherwise see the dump before it.
    const auto dump = [&](const RecordAddressName& address, bool raw) {
        text.clear();
        error.clear();
        return dumpRecordByAddress(report, image.data(), image.size(), address, raw, text, error);
    };

    struct Listed {
        RecordAddressName address;
        RecordPlaceName place;
    };
    // The pairs show the way from address to slot in each layout: C 0 H 1 is slot 1 on the
    // two-sided disk, C 7 H 0 is slot 7 on the other, where two-sided numbering would give 14. R 4
    // is record 3 in both.
    for (const Listed& c : {Listed{{0, 0, 1, 4, 1}, {0, 1, 3}}, Listed{{0, 0, 0, 1, 1}, {0, 0, 0}},
                            Listed{{1, 7, 0, 4, 1}, {1, 7, 3}}}) {
        SCOPED_TRACE(concat("slot ", c.place.slot, " record ", c.place.record));
        for (const bool raw : {false, true}) {
            std::string byPlace;
            ASSERT_TRUE(
                dumpRecord(report, image.data(), image.size(), c.place, raw, byPlace, error));
            ASSERT_TRUE(dump(c.address, raw)) << error;
            EXPECT_EQ(text, byPlace);
        }
    }
    // `text` still holds the last dump of the loops, the raw one of the last pair, so the order of
    // the pairs and of the two forms matters here. 7 * 16 + 4 = 116 fills the record.
    EXPECT_EQ(text, std::string(256, static_cast<char>(7 * 16 + 4)))
        << "the data of the one-sided disk's slot 7, R 4";

    // R 12 is record 11 of slot 0, past the ten listed.
    ASSERT_TRUE(dump({0, 0, 0, 12, 1}, false)) << error;
    // Record 11 lies at 688 + 11 * 272 = 3680 and its data at 3696. It has no number in the
    // listing, so the heading gives the address. The count shown is the record's own, 10, though
    // the search came this far through the 16 of record 9.
    EXPECT_EQ(text.rfind(concat("disk 0 slot 0, C 0 H 0 R 12 N 1, a record tolvcut's search finds "
                                "and d88info does not list: header at file offset ",
                                recordAt(0, 11), ", data at ", recordAt(0, 11) + 16,
                                "\n  C 0  H 0  R 12  N 1  count 10\n"),
                         0),
              0u)
        << text;
    ASSERT_TRUE(dump({0, 0, 0, 12, 1}, true));
    EXPECT_EQ(text, std::string(256, static_cast<char>(12)));

    struct Missing {
        RecordAddressName address;
        std::string error;
    };
    // The reasons follow the steps of the search: no such disk, no slot for the address, no track
    // in the slot, no such record in the track. C 82 H 0 is slot 164, one past the last, 163. In
    // the last row record 7 exists, and the search has stopped after record 5.
    const Missing missing[] = {
        {{3, 0, 0, 1, 1}, "no disk 3 (the file holds 3)"},
        {{0, 0, 2, 1, 1},
         "disk 0 has no slot for H 2: its tracks lie at slot 2C + H, heads 0 and 1"},
        {{0, 82, 0, 1, 1},
         "disk 0 has no slot for C 82 H 0: slot 2C + H would be 164, past the track table's 164"},
        {{1, 164, 0, 1, 1},
         "disk 1 has no slot for C 164 H 0: slot C would be 164, past the track table's 164"},
        {{0, 2, 1, 1, 1}, "disk 0 has no track in slot 5, where C 2 H 1 R 1 N 1 would be"},
        {{0, 0, 1, 17, 1}, "tolvcut's search of slot 1 of disk 0 finds no record C 0 H 1 R 17 N 1"},
        {{0, 0, 1, 4, 2}, "tolvcut's search of slot 1 of disk 0 finds no record C 0 H 1 R 4 N 2"},
        // The one-sided disk's slot 7 holds C 7 H 0 alone.
        {{1, 7, 1, 4, 1}, "tolvcut's search of slot 7 of disk 1 finds no record C 7 H 1 R 4 N 1"},
        {{2, 0, 0, 8, 1},
         "tolvcut's search of slot 0 of disk 2 finds no record C 0 H 0 R 8 N 1: record 7 of the "
         "track has it, past where the search stops"},
    };
    for (const Missing& c : missing) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(dump(c.address, false));
        EXPECT_EQ(error, c.error);
        // A failure leaves the text untouched, so a caller can tell from it that nothing was
        // dumped and print the error alone.
        EXPECT_EQ(text, "");
    }
}

}  // namespace
