// The merge on images built in code: which copy of each record it takes, and
// what the merged image holds, read back with tolvcut's own calls and judged
// by d88info's inspection.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "d88merge/imagemerge.h"
#include "d88merge/mergedbytes.h"
#include "d88merge/mergejson.h"
#include "d88merge/mergetext.h"
#include "d88merge/recordchoice.h"
#include "d88merge/recordpairing.h"
#include "image/d88image.h"
#include "inspection/inspection.h"
#include "inspection/memorybytes.h"
#include "series/catalogue.h"
#include "series/labelsector.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

namespace {

using d88merge::ChoiceKind;
using d88merge::MergeReport;
using d88merge::RecordCopy;

constexpr std::uint8_t DataCrcError = 0xB0;

// The synthetic game disk A of title 2, whose MUS103 is slot 26.
constexpr int Title = 2;
constexpr int Mus103Slot = 26;

DiskLayout gameDisk() {
    return syntheticSeriesDisk(Title, 'A');
}

// Record R `r` of `slot` read with a data CRC error, one byte of it wrong.
void damage(DiskLayout& disk, int slot, int r, std::uint8_t wrong = 0x20) {
    SectorRecord& record = disk.tracks.at(slot).at(static_cast<std::size_t>(r - 1));
    record.status = DataCrcError;
    record.data.at(17) ^= wrong;
}

// Record R `r` of `slot` read cleanly, but with other data in one byte.
void alter(DiskLayout& disk, int slot, int r, std::uint8_t wrong) {
    disk.tracks.at(slot).at(static_cast<std::size_t>(r - 1)).data.at(40) ^= wrong;
}

struct Merged {
    Bytes image;
    MergeReport report;
};

Merged merge(const std::vector<Bytes>& inputs) {
    Merged merged;
    std::string error;
    EXPECT_TRUE(d88merge::mergeImageBytes(inputs, merged.image, merged.report, error)) << error;
    return merged;
}

std::vector<Bytes> images(const std::vector<DiskLayout>& disks) {
    std::vector<Bytes> result;
    for (const DiskLayout& disk : disks) {
        result.push_back(writeDisk(disk));
    }
    return result;
}

// What tolvcut cuts for `name` from disk `index` of `image`: the very calls
// it makes, its plan's run read through the reader.
Bytes cut(const Bytes& image, int index, int title, char letter, const std::string& name) {
    d88::D88Image reader;
    EXPECT_TRUE(reader.openBytes(image.data(), image.size()));
    EXPECT_TRUE(reader.selectDisk(index));
    reader.setSectorRange(series::FirstSectorNumber, series::LastSectorNumber);
    series::PlannedFile files[series::MaxPlannedFiles];
    const int count = series::listPlannedFiles(*series::extractionPlan(title, letter), files);
    for (int i = 0; i < count; ++i) {
        if (name == files[i].name) {
            Bytes bytes(static_cast<std::size_t>(files[i].entry.length));
            const series::SectorAddress at = series::firstSectorOf(files[i].entry);
            bytes.resize(static_cast<std::size_t>(reader.readRun(
                at.track, at.c, at.h, at.r, at.n, bytes.data(), files[i].entry.length)));
            return bytes;
        }
    }
    ADD_FAILURE() << "no " << name << " in the plan";
    return {};
}

const d88merge::MergedFile& fileNamed(const d88merge::DiskMerge& disk, const std::string& name) {
    const auto file = std::find_if(disk.files.begin(), disk.files.end(),
                                   [&](const d88merge::MergedFile& f) { return f.name == name; });
    EXPECT_NE(file, disk.files.end()) << name;
    return *file;
}

// The codes of the problems of severity error or warning d88info finds.
std::set<std::string> seriousProblems(const Bytes& image) {
    const d88info::ImageReport report =
        d88info::inspectImage("", image.data(), image.size(), false);
    std::set<std::string> codes;
    for (const d88info::Problem& problem : report.problems) {
        const d88info::ProblemKind& kind = d88info::problemKind(problem.code);
        if (kind.severity != d88info::Severity::Info) {
            codes.insert(kind.name);
        }
    }
    return codes;
}

// The rules of choosing, on the copies alone: damaged or not, and which
// share their data (the group: the first copy with the same data).
TEST(RecordChoice, ChoosesByDamageAndMajority) {
    struct Case {
        const char* what;
        std::vector<RecordCopy> copies;
        std::size_t base;
        std::size_t chosen;
        ChoiceKind kind;
        bool majority;
    };
    // clang-format off
    const Case cases[] = {
        {"all agree, base clean",          {{0, false, 0}, {1, false, 0}},                0, 0, ChoiceKind::Base,         false},
        {"base damaged, another clean",    {{0, true, 0}, {1, false, 1}},                 0, 1, ChoiceKind::Repaired,     false},
        {"base damaged, two clean agree",  {{0, true, 0}, {1, false, 1}, {2, false, 1}},  0, 1, ChoiceKind::Repaired,     false},
        {"base clean, outvoted by two",    {{0, false, 0}, {1, false, 1}, {2, false, 1}}, 0, 1, ChoiceKind::Outvoted,     false},
        {"base clean, two-way split",      {{0, false, 0}, {1, false, 1}},                0, 0, ChoiceKind::Conflict,     false},
        {"base damaged, clean copies split", {{0, true, 0}, {1, false, 1}, {2, false, 2}}, 0, 0, ChoiceKind::Conflict,    false},
        {"a damaged copy does not vote",   {{0, false, 0}, {1, true, 1}, {2, true, 1}},   0, 0, ChoiceKind::Base,         false},
        {"damaged everywhere, no majority", {{0, true, 0}, {1, true, 1}},                 0, 0, ChoiceKind::StillDamaged, false},
        {"damaged everywhere, two agree",  {{0, true, 0}, {1, true, 1}, {2, true, 1}},    0, 1, ChoiceKind::StillDamaged, true},
        {"damaged everywhere, base agrees", {{0, true, 0}, {1, true, 1}, {2, true, 0}},   0, 0, ChoiceKind::StillDamaged, true},
        {"a base other than the first",    {{0, false, 0}, {1, false, 0}},                1, 1, ChoiceKind::Base,         false},
        {"base damaged, its data a clean copy's", {{0, true, 0}, {1, false, 0}},          0, 1, ChoiceKind::Repaired,     false},
        {"damaged base, clean copies agree later", {{0, true, 0}, {1, true, 1}, {2, false, 0}}, 0, 2, ChoiceKind::Repaired, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const d88merge::RecordChoice choice = d88merge::chooseCopy(c.copies, c.base);
        EXPECT_EQ(choice.copy, c.chosen);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.majority, c.majority);
    }
}

// Records paired by address, the second of a repeated address with the
// second; the base's in its order first, then the others' in theirs.
TEST(RecordPairing, PairsByAddressAndRepeat) {
    const auto record = [](int r) {
        d88::SectorRecordInfo info{};
        info.r = r;
        info.n = 1;
        return info;
    };
    const std::vector<d88::SectorRecordInfo> a{record(1), record(2), record(2), record(3)};
    const std::vector<d88::SectorRecordInfo> b{record(3), record(2), record(9), record(1)};
    const std::vector<d88::SectorRecordInfo> c{record(2), record(2), record(2)};
    const d88info::ListedRecords viewA{a.data(), a.size()}, viewB{b.data(), b.size()},
        viewC{c.data(), c.size()};
    const std::vector<d88merge::PairedRecord> paired =
        d88merge::pairRecords({&viewA, &viewB, nullptr, &viewC}, 0);
    const std::vector<std::vector<std::int32_t>> copies = {
        {0, 3, -1, -1},  {1, 1, -1, 0},   {2, -1, -1, 1},
        {3, 0, -1, -1},  {-1, 2, -1, -1},  // R 9, B's alone
        {-1, -1, -1, 2},                   // the third R 2, C's alone
    };
    ASSERT_EQ(paired.size(), copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(paired[i].copies, copies[i]) << i;
        EXPECT_EQ(paired[i].inBase, i < 4) << i;
    }
}

// One pairing kept from slot to slot, as the merge keeps it, pairs each slot
// as a fresh one does: nothing of a larger slot before it is left over.
TEST(RecordPairing, AKeptPairingPairsEachSlotAfresh) {
    const auto track = [](std::initializer_list<int> rs) {
        std::vector<d88::SectorRecordInfo> records;
        for (const int r : rs) {
            d88::SectorRecordInfo info{};
            info.r = r;
            info.n = 1;
            records.push_back(info);
        }
        return records;
    };
    const std::vector<d88::SectorRecordInfo> large = track({1, 2, 3, 4, 5, 6, 7, 8, 2, 2});
    const std::vector<d88::SectorRecordInfo> other = track({8, 7, 6, 5, 4, 3, 2, 1, 9});
    const std::vector<d88::SectorRecordInfo> small = track({2, 1});
    const std::vector<d88::SectorRecordInfo> none;
    const auto view = [](const std::vector<d88::SectorRecordInfo>& records) {
        return d88info::ListedRecords{records.data(), records.size()};
    };
    const d88info::ListedRecords largeView = view(large), otherView = view(other),
                                 smallView = view(small), noneView = view(none);
    const std::vector<std::pair<d88merge::SlotTracks, std::size_t>> slots = {
        {{&largeView, &otherView}, 0}, {{&smallView, &otherView}, 1}, {{&smallView, nullptr}, 0},
        {{&noneView, &smallView}, 1},  {{&largeView, &smallView}, 1}, {{nullptr, &smallView}, 1},
    };
    d88merge::RecordPairing kept;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        const auto& [tracks, base] = slots[s];
        kept.pair(tracks, base);
        const std::vector<d88merge::PairedRecord> fresh = d88merge::pairRecords(tracks, base);
        ASSERT_EQ(kept.size(), fresh.size()) << s;
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            EXPECT_EQ(kept.inBase(k), fresh[k].inBase) << s << " " << k;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                EXPECT_EQ(kept.copy(k, i), fresh[k].copies[i]) << s << " " << k << " " << i;
            }
        }
    }
}

// Two dumps of a game disk, each with one CRC error in a different sector
// of MUS103: the merge holds every byte, and tolvcut cuts each file equal
// to the undamaged original.
TEST(Merge, ComplementaryDamageMakesTheWholeDisk) {
    DiskLayout a = gameDisk();
    damage(a, Mus103Slot, 6);
    DiskLayout b = gameDisk();
    damage(b, Mus103Slot, 9);
    const Merged merged = merge(images({a, b}));
    const Bytes original = writeDisk(gameDisk());
    EXPECT_EQ(merged.image, original);
    for (const char* name : {"DRIVER", "MUS100", "MUS101", "MUS102", "MUS103", "MUS104"}) {
        EXPECT_EQ(cut(merged.image, 0, Title, 'A', name), cut(original, 0, Title, 'A', name))
            << name;
    }
    EXPECT_EQ(cut(merged.image, 0, Title, 'A', "MUS103"),
              syntheticRun(Title, 'A', Mus103Slot, 1, 16));

    ASSERT_EQ(merged.report.disks.size(), 1u);
    const d88merge::DiskMerge& disk = merged.report.disks[0];
    ASSERT_EQ(disk.replaced.size(), 1u);
    EXPECT_EQ(disk.replaced[0].address.slot, Mus103Slot);
    EXPECT_EQ(disk.replaced[0].address.r, 6);
    EXPECT_EQ(disk.replaced[0].from, 1u);
    EXPECT_EQ(disk.replaced[0].base, 0u);
    EXPECT_EQ(disk.replaced[0].why, "data CRC error");
    EXPECT_EQ(disk.recordsFrom, (std::vector<std::int64_t>{6 * 16 - 1, 1}));
    const d88merge::MergedFile& mus103 = fileNamed(disk, "MUS103");
    EXPECT_TRUE(mus103.clean);
    ASSERT_EQ(mus103.fromOthers.size(), 1u);
    EXPECT_EQ(mus103.fromOthers[0].r, 6);
    EXPECT_TRUE(merged.report.clean());
}

// Three dumps: a weak sector read without an error but wrongly in A, and
// alike in B and C, which outvote it. The merge also goes the other way: a
// damaged base with two clean copies.
TEST(Merge, TwoOfThreeAgreeingOnAWeakSector) {
    DiskLayout a = gameDisk();
    alter(a, Mus103Slot, 6, 0x01);
    const Merged merged = merge(images({a, gameDisk(), gameDisk()}));
    EXPECT_EQ(cut(merged.image, 0, Title, 'A', "MUS103"),
              syntheticRun(Title, 'A', Mus103Slot, 1, 16));
    const d88merge::DiskMerge& disk = merged.report.disks[0];
    ASSERT_EQ(disk.replaced.size(), 1u);
    EXPECT_EQ(disk.replaced[0].why, "outvoted by B, C");
    EXPECT_EQ(disk.replaced[0].from, 1u);
    EXPECT_TRUE(disk.conflicts.empty());
    EXPECT_TRUE(merged.report.clean());
}

// Two undamaged copies that differ, with no majority: the base's is kept,
// and the merge is not clean.
TEST(Merge, AConflictKeepsTheBase) {
    DiskLayout a = gameDisk();
    damage(a, Mus103Slot, 2);  // B is the base of the track
    DiskLayout b = gameDisk();
    alter(b, Mus103Slot, 6, 0x01);
    const Merged merged = merge(images({a, b}));
    const d88merge::DiskMerge& disk = merged.report.disks[0];
    ASSERT_EQ(disk.conflicts.size(), 1u);
    EXPECT_EQ(disk.conflicts[0].address.r, 6);
    EXPECT_EQ(disk.conflicts[0].kept, 1u);
    EXPECT_EQ(disk.conflicts[0].inputs, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(cut(merged.image, 0, Title, 'A', "MUS103"),
              cut(writeDisk(b), 0, Title, 'A', "MUS103"));
    EXPECT_FALSE(merged.report.clean());
    EXPECT_EQ(merged.report.conflicts, 1u);
}

// A record damaged in every dump stays damaged: the base's copy where the
// copies differ, the copy most of them hold where they agree.
TEST(Merge, DamagedEverywhereStaysDamaged) {
    DiskLayout a = gameDisk();
    damage(a, Mus103Slot, 6, 0x01);
    DiskLayout b = gameDisk();
    damage(b, Mus103Slot, 6, 0x02);
    DiskLayout c = gameDisk();
    damage(c, Mus103Slot, 6, 0x02);
    {
        const Merged merged = merge(images({a, b}));
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        ASSERT_EQ(disk.damaged.size(), 1u);
        EXPECT_EQ(disk.damaged[0].kept, 0u);
        EXPECT_FALSE(disk.damaged[0].majority);
        ASSERT_EQ(disk.damaged[0].copies.size(), 2u);
        EXPECT_EQ(disk.damaged[0].copies[1].what, "data CRC error");
        const d88merge::MergedFile& mus103 = fileNamed(disk, "MUS103");
        EXPECT_FALSE(mus103.clean);
        EXPECT_EQ(mus103.damage, "1 damaged record: slot 26 R 6 data CRC error");
        EXPECT_EQ(merged.report.damagedRecords, 1u);
        EXPECT_EQ(merged.report.damagedFiles, 1u);
        EXPECT_EQ(merged.image, writeDisk(a));
    }
    {
        const Merged merged = merge(images({a, b, c}));
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        ASSERT_EQ(disk.damaged.size(), 1u);
        EXPECT_EQ(disk.damaged[0].kept, 1u);
        EXPECT_TRUE(disk.damaged[0].majority);
        EXPECT_EQ(merged.image, writeDisk(b));
    }
}

// Damage the choice of the base and of a copy must get past: a track of
// which no dump holds one undamaged record (the base is then the earliest
// input's track), and a failed read's status on the base's copy whose data
// is the clean copy's all the same (the clean copy is taken, and the record
// said to be replaced).
TEST(Merge, WholeTracksDamagedAndStatusAloneDamaged) {
    const auto wholeTrack = [](std::uint8_t wrong) {
        DiskLayout disk = gameDisk();
        for (int r = 1; r <= 16; ++r) {
            damage(disk, 25, r, wrong);
        }
        return disk;
    };
    DiskLayout statusOnly = gameDisk();
    statusOnly.tracks.at(Mus103Slot).at(5).status = DataCrcError;  // R 6
    DiskLayout otherDamage = gameDisk();
    damage(otherDamage, Mus103Slot, 9);  // as many undamaged: A stays the base
    struct Case {
        const char* what;
        std::vector<DiskLayout> inputs;
        DiskLayout expected;
        std::vector<std::string> replaced;  // "R from base why"
        std::size_t damaged;
        std::vector<std::int64_t> recordsFrom;
    };
    const Case cases[] = {
        {"a track damaged in every dump",
         {wholeTrack(0x01), wholeTrack(0x02)},
         wholeTrack(0x01),
         {},
         16,
         {96, 0}},
        {"a track damaged in every dump, thrice",
         {wholeTrack(0x01), wholeTrack(0x02), wholeTrack(0x02)},
         wholeTrack(0x02),
         {},
         16,
         {80, 16, 0}},
        {"a status-only error on the base",
         {statusOnly, otherDamage},
         gameDisk(),
         {"6 B A data CRC error"},
         0,
         {95, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged merged = merge(images(c.inputs));
        EXPECT_EQ(merged.image, writeDisk(c.expected));
        ASSERT_EQ(merged.report.disks.size(), 1u);
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        std::vector<std::string> replaced;
        for (const d88merge::Replacement& r : disk.replaced) {
            replaced.push_back(std::to_string(r.address.r) + " " + d88merge::inputName(r.from) +
                               " " + d88merge::inputName(r.base) + " " + r.why);
        }
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(disk.damaged.size(), c.damaged);
        EXPECT_EQ(merged.report.damagedRecords, c.damaged);
        EXPECT_EQ(disk.recordsFrom, c.recordsFrom);
        EXPECT_TRUE(disk.partialRecords.empty());
        EXPECT_EQ(merged.report.clean(), c.damaged == 0);
    }
}

// Deleted-data marks are what the disk holds, in every dump alike: the
// files read from them are clean, as d88info's rule of damage has it, and
// so is the merge; a failed read beside them is still damage.
TEST(Merge, DeletedDataMarksAreNoDamage) {
    const auto marked = [](DiskLayout& disk) {
        disk.tracks.at(0).at(2).deletedMark = 0x10;  // DRIVER, R 3
        disk.tracks.at(0).at(6).status = 0x10;       // DRIVER, R 7
        disk.tracks.at(Mus103Slot).at(1).status = 0x10;
    };
    DiskLayout a = gameDisk();
    marked(a);
    DiskLayout b = a;
    damage(a, Mus103Slot, 6);
    damage(b, Mus103Slot, 6, 0x40);
    const Merged merged = merge(images({a, b}));
    const d88merge::DiskMerge& disk = merged.report.disks[0];
    const d88merge::MergedFile& driver = fileNamed(disk, "DRIVER");
    EXPECT_TRUE(driver.clean);
    EXPECT_EQ(driver.damage, "");
    const d88merge::MergedFile& mus103 = fileNamed(disk, "MUS103");
    EXPECT_FALSE(mus103.clean);
    EXPECT_EQ(mus103.damage, "1 damaged record: slot 26 R 6 data CRC error");
    EXPECT_EQ(merged.report.damagedRecords, 1u);
    EXPECT_EQ(merged.report.damagedFiles, 1u);

    // Without the failed read, the merge of two marked dumps is clean.
    b.tracks.at(Mus103Slot).at(5).status = 0;
    const Merged whole = merge(images({b, b}));
    EXPECT_TRUE(fileNamed(whole.report.disks[0], "DRIVER").clean);
    EXPECT_TRUE(fileNamed(whole.report.disks[0], "MUS103").clean);
    EXPECT_EQ(whole.report.damagedFiles, 0u);
    EXPECT_TRUE(whole.report.clean());
}

// A track the first dump lacks comes from the one that holds it; a record
// only one dump holds is added after the base's, and every record of the
// merged track carries the merged track's count.
TEST(Merge, TracksAndRecordsOnlySomeDumpsHold) {
    DiskLayout a = gameDisk();
    a.tracks.erase(27);  // MUS104
    DiskLayout b = gameDisk();
    SectorRecord extra = b.tracks.at(0).back();
    extra.r = 17;
    b.tracks.at(0).insert(b.tracks.at(0).begin(), extra);
    // Two damaged records leave A the track's base, with the most undamaged.
    damage(b, 0, 2);
    damage(b, 0, 3);
    const Merged merged = merge(images({a, b}));
    EXPECT_EQ(cut(merged.image, 0, Title, 'A', "MUS104"), syntheticRun(Title, 'A', 27, 1, 16));
    const d88merge::DiskMerge& disk = merged.report.disks[0];
    ASSERT_EQ(disk.partialTracks.size(), 1u);
    EXPECT_EQ(disk.partialTracks[0].slot, 27);
    EXPECT_EQ(disk.partialTracks[0].base, 1u);
    ASSERT_EQ(disk.partialRecords.size(), 1u);
    EXPECT_EQ(disk.partialRecords[0].address.r, 17);
    EXPECT_EQ(disk.partialRecords[0].from, 1u);
    EXPECT_TRUE(merged.report.clean());

    d88::D88Image reader;
    ASSERT_TRUE(reader.openBytes(merged.image.data(), merged.image.size()));
    ASSERT_TRUE(reader.selectDisk(0));
    d88::SectorRecordInfo records[32];
    const d88::TrackListing listing = reader.listRecords(0, records, 32);
    ASSERT_EQ(listing.records, 17);
    EXPECT_EQ(listing.end, d88::ListingEnd::Complete);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(records[i].r, i + 1) << "the base's order, the added record last";
        EXPECT_EQ(records[i].sectorCount, 17) << i;
    }
}

// Inputs with different disk counts are merged disk by disk: a disk only
// one holds comes from it.
TEST(Merge, DifferentDiskCounts) {
    Bytes a = writeDisk(gameDisk());
    append(a, writeDisk(syntheticSeriesDisk(Title, 'B')));
    DiskLayout damagedA = gameDisk();
    damage(damagedA, Mus103Slot, 6);
    Bytes b = writeDisk(damagedA);
    const Merged merged = merge({b, a});
    EXPECT_TRUE(merged.report.diskCountsDiffer);
    ASSERT_EQ(merged.report.disks.size(), 2u);
    EXPECT_EQ(merged.report.disks[1].holders, (std::vector<std::size_t>{1}));
    EXPECT_EQ(merged.image, a);
    EXPECT_TRUE(merged.report.clean());
}

// A record damaged on a disk that one input alone holds is said to be so,
// not to be damaged "in every input", nor kept as the data most copies hold.
TEST(Merge, ADamagedRecordOfADiskOneInputAloneHolds) {
    DiskLayout damagedB = syntheticSeriesDisk(Title, 'B');
    const int slot = damagedB.tracks.begin()->first;
    const SectorRecord& record = damagedB.tracks.begin()->second.at(2);
    damage(damagedB, slot, record.r);
    Bytes a = writeDisk(gameDisk());
    append(a, writeDisk(damagedB));
    const Merged merged = merge({a, writeDisk(gameDisk())});
    ASSERT_EQ(merged.report.disks.size(), 2u);
    EXPECT_EQ(merged.report.disks[1].damaged.size(), 1u);
    const std::string text = d88merge::renderMergeText(merged.report);
    const std::string line = "  damaged slot " + std::to_string(slot) + " C " +
                             std::to_string(record.c) + " H " + std::to_string(record.h) + " R " +
                             std::to_string(record.r) + " N " + std::to_string(record.n) +
                             " in A, the only input that holds it (data CRC error)\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("in every input"), std::string::npos) << text;
}

// A disk of the merged image is refused before it outgrows its limit, not
// after: an input whose slots all lead to one large track would otherwise
// be written out once a slot into memory, 164 times its size, before the
// size was checked.
TEST(Merge, ADiskStopsGrowingAtItsLimit) {
    constexpr std::size_t DataSize = 256;
    constexpr std::size_t RecordSize = d88::SectorHeaderSize + DataSize;
    std::uint8_t header[d88::SectorHeaderSize] = {0, 0, 1, 1};
    header[d88::DataSizeOffset] = static_cast<std::uint8_t>(DataSize);
    header[d88::DataSizeOffset + 1] = static_cast<std::uint8_t>(DataSize >> 8);
    const std::vector<std::uint8_t> data(DataSize, 0xE5);
    d88merge::MergedDiskBytes disk({}, 0, 0, d88::DiskHeaderSize + RecordSize + RecordSize / 2);
    disk.beginTrack(0);
    disk.addRecord(header, data.data(), data.size());
    EXPECT_FALSE(disk.tooLarge());
    disk.addRecord(header, data.data(), data.size());
    EXPECT_TRUE(disk.tooLarge());
    EXPECT_EQ(disk.size(), d88::DiskHeaderSize + RecordSize);
    disk.endTrack();
    EXPECT_TRUE(disk.finish().empty());
}

// Disks whose labels tolvcut reads as others are never merged; disks it
// cannot read the labels of go by their index, and differing names are
// warned of.
TEST(Merge, TheSameDisksOnly) {
    {
        Merged merged;
        std::string error;
        EXPECT_FALSE(
            d88merge::mergeImageBytes(images({gameDisk(), syntheticSeriesDisk(Title, 'B')}),
                                      merged.image, merged.report, error));
        EXPECT_EQ(error, "disk 0: A is title 2, game disk A, B is title 2, game disk B");
    }
    DiskLayout x;
    x.name = "WORK 1";
    x.tracks[0] =
        formattedTrack(0, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(r)); });
    DiskLayout y = x;
    y.name = "WORK 2";
    const Merged merged = merge(images({x, y}));
    EXPECT_TRUE(merged.report.disks[0].namesDiffer);
    EXPECT_FALSE(merged.report.disks[0].recognised);
    EXPECT_EQ(merged.image, writeDisk(x));
}

// A disk of 2D's real size: 80 slots of 16 records of 256 bytes, 348,848
// bytes in all, past the 64 KiB that the low half of its size field and of
// its track offsets can say.
DiskLayout fullSized2D() {
    DiskLayout disk;
    disk.name = "FULL 2D";
    for (int slot = 0; slot < 80; ++slot) {
        disk.tracks[slot] = formattedTrack(slot, 16, 1, [slot](int r) {
            return Bytes(256, static_cast<std::uint8_t>(slot * 16 + r));
        });
    }
    return disk;
}

// Two clean copies of a disk merge back to it, byte for byte: its header's
// name, write-protect and media bytes, its size and its track offsets, every
// track slot to the last.
TEST(Merge, CleanCopiesMergeToTheDisk) {
    const auto withHeader = [](DiskLayout disk, const char* name, std::uint8_t writeProtect,
                               std::uint8_t media) {
        disk.name = name;
        disk.writeProtect = writeProtect;
        disk.mediaType = media;
        return disk;
    };
    DiskLayout lastSlot = fullSized2D();
    lastSlot.tracks[d88::TrackSlots - 1] = formattedTrack(
        d88::TrackSlots - 1, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(r)); });
    DiskLayout lastSlotAlone;
    lastSlotAlone.tracks[d88::TrackSlots - 1] = lastSlot.tracks[d88::TrackSlots - 1];
    struct Case {
        const char* what;
        DiskLayout disk;
    };
    const Case cases[] = {
        {"a name of 16 bytes", withHeader(gameDisk(), "ABCDEFGHIJKLMNOP", 0, 0)},
        {"write-protected", withHeader(gameDisk(), "PROTECTED", 0x10, 0)},
        {"media 2DD", withHeader(gameDisk(), "2DD", 0, 0x10)},
        {"media 2HD, write-protected", withHeader(gameDisk(), "2HD", 0x10, 0x20)},
        {"media 1D", withHeader(gameDisk(), "1D", 0, 0x30)},
        {"a 2D disk of 348,848 bytes", fullSized2D()},
        {"a track in slot 163", lastSlot},
        {"a track in slot 163 alone", lastSlotAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes original = writeDisk(c.disk);
        const Merged merged = merge({original, original});
        EXPECT_EQ(merged.image.size(), original.size());
        EXPECT_TRUE(merged.image == original);
        EXPECT_TRUE(merged.report.clean());
    }
    EXPECT_EQ(writeDisk(fullSized2D()).size(), 348848u);
}

// The real images of other writers, each merged from two clean copies of
// itself: byte for byte the image.
TEST(Merge, CleanCopiesMergeToTheRealImage) {
    const char* const files[] = {
        "fmtowns-fputest-1232k-tsugaru.d77",             // 2HD-sized, 1,024-byte records
        "fmtowns-tsugaruutil-1232k-writeprotected.d77",  // write-protected
        "x1-hubasic-formatted-2d-d88dmp.d88",            // a name that fills its field and more
        "x1-sos-sword-test-2d.d88",                      // 2D, an empty name
    };
    const std::filesystem::path folder(REAL_IMAGES_DIR);
    if (!std::filesystem::exists(folder / files[0])) {
        GTEST_SKIP() << "no real images at " << REAL_IMAGES_DIR;
    }
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(folder / file, std::ios::binary);
        const Bytes original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(original.empty());
        const Merged merged = merge({original, original});
        EXPECT_EQ(merged.image.size(), original.size());
        const auto differs = std::mismatch(merged.image.begin(), merged.image.end(),
                                           original.begin(), original.end());
        EXPECT_TRUE(differs.first == merged.image.end() && differs.second == original.end())
            << "differs at byte " << (differs.first - merged.image.begin());
        EXPECT_TRUE(merged.report.clean());
    }
}

// Disks tolvcut recognises as others, by their title or their letter, on
// any disk of the files: never merged, and the first such disk named.
TEST(Merge, OtherDisksAreRefused) {
    const auto image = [](const std::vector<DiskLayout>& disks) {
        Bytes bytes;
        for (const DiskLayout& disk : disks) {
            append(bytes, writeDisk(disk));
        }
        return bytes;
    };
    const DiskLayout title1A = syntheticSeriesDisk(1, 'A');
    const DiskLayout title2A = syntheticSeriesDisk(2, 'A');
    const DiskLayout title2B = syntheticSeriesDisk(2, 'B');
    struct Case {
        const char* what;
        std::vector<Bytes> inputs;
        std::string error;
    };
    const Case cases[] = {
        {"letters differ",
         {image({title2A}), image({title2B})},
         "disk 0: A is title 2, game disk A, B is title 2, game disk B"},
        {"titles differ, letters the same",
         {image({title1A}), image({title2A})},
         "disk 0: A is title 1, game disk A, B is title 2, game disk A"},
        {"titles differ, of the third input",
         {image({title2A}), image({title2A}), image({title1A})},
         "disk 0: A is title 2, game disk A, C is title 1, game disk A"},
        {"the second disk differs",
         {image({title2A, title2B}), image({title2A, title1A})},
         "disk 1: A is title 2, game disk B, B is title 1, game disk A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Merged merged;
        std::string error;
        EXPECT_FALSE(d88merge::mergeImageBytes(c.inputs, merged.image, merged.report, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(merged.image.empty());
    }
}

// d88info finds nothing wrong with the merged image that the inputs did not
// already hold: here A's track carries a wrong count and a short record,
// which the merge does not take, and B's a CRC error.
TEST(Merge, TheMergedImageIsNoWorseThanItsInputs) {
    DiskLayout a = gameDisk();
    a.tracks.at(25).at(3).sectorCount = 3;
    a.tracks.at(24).at(4).data.resize(100);
    DiskLayout b = gameDisk();
    damage(b, 23, 1);
    const std::vector<Bytes> inputs = images({a, b});
    const Merged merged = merge(inputs);
    std::set<std::string> before;
    for (const Bytes& input : inputs) {
        const std::set<std::string> codes = seriousProblems(input);
        before.insert(codes.begin(), codes.end());
    }
    const std::set<std::string> after = seriousProblems(merged.image);
    for (const std::string& code : after) {
        EXPECT_TRUE(before.count(code) > 0) << code;
    }
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(merged.image, writeDisk(gameDisk()));
}

// Record R `r` of `slot` with the status of a data CRC error, its data as
// the clean copies hold it.
void failStatus(DiskLayout& disk, int slot, int r) {
    disk.tracks.at(slot).at(static_cast<std::size_t>(r - 1)).status = DataCrcError;
}

DiskLayout named(DiskLayout disk, const std::string& name) {
    disk.name = name;
    return disk;
}

// A disk of no series: one formatted track.
DiskLayout workDisk(const std::string& name) {
    DiskLayout disk;
    disk.name = name;
    disk.tracks[0] =
        formattedTrack(0, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(r)); });
    return disk;
}

Bytes disks(const std::vector<DiskLayout>& layouts) {
    Bytes image;
    for (const DiskLayout& layout : layouts) {
        append(image, writeDisk(layout));
    }
    return image;
}

// A track of more records than a count can say once merged: A holds the
// most a track holds, B one more address.
std::vector<Bytes> overfullTrack() {
    DiskLayout a;
    a.name = "FULL";
    for (int i = 0; i < d88::MaxRecordsPerTrack; ++i) {
        SectorRecord record;
        record.c = static_cast<std::uint8_t>(i >> 8);
        record.r = static_cast<std::uint8_t>(i);
        record.n = 0;
        record.data.assign(128, 0xE5);
        a.tracks[0].push_back(record);
    }
    DiskLayout b = a;
    b.tracks[0].assign(1, a.tracks[0].front());
    b.tracks[0][0].n = 1;
    b.tracks[0][0].data.assign(256, 0xE5);
    return images({a, b});
}

// The game disk `cut` bytes short of its end, in the last record's data.
Bytes cutShort(std::size_t cut) {
    const Bytes whole = writeDisk(gameDisk());
    return Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
}

// 64 disks of no series, then a game disk: past the disks tolvcut's
// directory holds.
Bytes sixtyFiveDisks() {
    std::vector<DiskLayout> layouts(d88::MaxDisks, workDisk("WORK"));
    layouts.push_back(gameDisk());
    return disks(layouts);
}

// What the report says, as text and as JSON, of merges built to reach each
// of its statements: the lines it must hold, those it must not, and JSON
// members by their pointer.
TEST(MergeReport, SaysWhatTheMergeDid) {
    using Json = nlohmann::json;
    struct Case {
        const char* what;
        std::vector<Bytes> inputs;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
        std::vector<std::pair<std::string, Json>> members;
    };
    DiskLayout weakA = gameDisk();
    alter(weakA, Mus103Slot, 6, 0x01);
    DiskLayout failedD = gameDisk();
    failStatus(failedD, Mus103Slot, 6);
    DiskLayout baseB = gameDisk();
    damage(baseB, Mus103Slot, 6);
    DiskLayout notBase = gameDisk();
    damage(notBase, Mus103Slot, 2);
    damage(notBase, Mus103Slot, 3);
    DiskLayout once = gameDisk();
    damage(once, Mus103Slot, 6, 0x01);
    DiskLayout twice = gameDisk();
    damage(twice, Mus103Slot, 6, 0x02);
    DiskLayout lacking = gameDisk();
    auto& mus103 = lacking.tracks.at(Mus103Slot);
    mus103.erase(mus103.begin() + 5);  // R 6
    const Bytes two = disks({gameDisk(), syntheticSeriesDisk(Title, 'B')});
    // clang-format off
    const Case cases[] = {
        {"names differ, the labels recognised",
         images({named(gameDisk(), "DUMP ONE"), named(gameDisk(), "DUMP TWO")}),
         {"disk 0 \"DUMP ONE\": 96 records: 96 from A\n"},
         {"warning: the disk names differ"},
         {{"/disks/0/namesDiffer", false}}},
        {"names differ, no label",
         images({workDisk("WORK 1"), workDisk("WORK 2")}),
         {"  warning: the disk names differ, and the labels cannot tell whether the disks are "
          "the same: merged as disk 0 of each\n"},
         {},
         {{"/disks/0/namesDiffer", true}}},
        {"a disk only the third input holds",
         {writeDisk(gameDisk()), writeDisk(gameDisk()), two},
         {"warning: the images hold different numbers of disks: merged disk by disk\n",
          "  only in C; its header from C\n"},
         {"  only in A", "  only in B"},
         {{"/diskCountsDiffer", true}, {"/disks/1/holders", {"C"}}, {"/disks/0/holders", {"A", "B", "C"}}}},
        {"the same disk counts",
         images({gameDisk(), gameDisk()}),
         {},
         {"warning: the images hold different numbers of disks", "only in"},
         {{"/diskCountsDiffer", false}}},
        {"outvoted by the undamaged copies alone",
         images({weakA, gameDisk(), gameDisk(), failedD}),
         {"  replaced slot 26 C 13 H 0 R 6 N 1 from B (A: outvoted by B, C)\n"},
         {},
         {{"/disks/0/replaced/0/why", "outvoted by B, C"}}},
        {"the base is the track's base",
         images({notBase, baseB}),
         {"  replaced slot 26 C 13 H 0 R 6 N 1 from A (B: data CRC error)\n"},
         {"R 2 from", "R 3 from"},
         {{"/disks/0/replaced/0/from", "A"}, {"/disks/0/replaced/0/base", "B"}}},
        {"damaged everywhere, two copies of three agree",
         images({once, twice, twice}),
         {"; kept B, the data most copies hold\n"},
         {},
         {{"/disks/0/damaged/0/majority", true}, {"/disks/0/damaged/0/kept", "B"}}},
        {"damaged everywhere, no majority",
         images({once, twice}),
         {"; kept A\n"},
         {"the data most copies hold"},
         {{"/disks/0/damaged/0/majority", false}, {"/disks/0/damaged/0/kept", "A"}}},
        {"a file cut short, no record of it damaged",
         images({lacking, lacking}),
         {"    MUS103: still damaged: 1280 of 4096 bytes, slot 26 C 13 H 0 R 6 N 1 not read\n",
          "merged image: not clean: 1 file still damaged\n"},
         {"MUS103: clean"},
         {{"/disks/0/tolvcut/files/4/clean", false},
          {"/disks/0/tolvcut/files/4/stop", "slot 26 C 13 H 0 R 6 N 1 not read"},
          {"/damagedFiles", 1}, {"/clean", false}}},
        {"a dump cut in its last record",
         {cutShort(100), cutShort(100)},
         {"    MUS104: still damaged: 3840 of 4096 bytes, slot 27 C 13 H 1 R 16 N 1 not read\n",
          "merged image: not clean: 1 record still damaged, 1 file still damaged\n"},
         {"MUS104: clean"},
         {{"/disks/0/tolvcut/files/5/clean", false}, {"/damagedFiles", 1}, {"/clean", false}}},
        {"records left out of a full track",
         overfullTrack(),
         {"  track slot 0: 1 record left out: a track holds at most 65535\n",
          "merged image: not clean: 1 record left out\n"},
         {"merged image: clean"},
         {{"/leftOut", 1}, {"/clean", false}, {"/disks/0/leftOut", Json::parse(R"([{"slot": 0, "records": 1}])")}}},
        {"a 65th disk is not cut",
         {sixtyFiveDisks(), sixtyFiveDisks()},
         {"disk 64 \"TOLVANIK2 A\": 96 records: 96 from A\nmerged image: clean\n"},
         {},
         {{"/disks/64/tolvcut", nullptr}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Merged merged;
        std::string error;
        ASSERT_TRUE(d88merge::mergeImageBytes(c.inputs, merged.image, merged.report, error))
            << error;
        const std::string text = d88merge::renderMergeText(merged.report);
        for (const std::string& line : c.said) {
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 4000);
        }
        for (const std::string& line : c.unsaid) {
            EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 4000);
        }
        const Json document = Json::parse(d88merge::renderMergeJson(merged.report));
        for (const auto& [pointer, value] : c.members) {
            EXPECT_EQ(document.at(Json::json_pointer(pointer)), value) << pointer;
        }
    }
}

// The disk header's bytes before the write-protect flag, the whole name
// field with its terminator and the reserved bytes, are the first input's,
// as it holds them: a name that fills its field runs on past its 16 bytes,
// and a writer may keep its own marks in the reserved ones.
TEST(Merge, TheHeaderBytesBeforeWriteProtectAsTheFirstInputHoldsThem) {
    struct Case {
        const char* what;
        std::size_t from;  // the bytes [from, to) of the header are patched
        std::size_t to;
    };
    const Case cases[] = {
        {"a name that fills its field and its terminator", 0x00, 0x12},
        {"the reserved bytes", 0x11, d88::WriteProtectOffset},
        {"all of them", 0x00, d88::WriteProtectOffset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes a = writeDisk(gameDisk());
        Bytes b = a;
        for (std::size_t at = c.from; at < c.to; ++at) {
            a[at] = static_cast<std::uint8_t>('a' + at % 26);
            b[at] = static_cast<std::uint8_t>(0x80 + at);
        }
        EXPECT_EQ(merge({a, a}).image, a);
        EXPECT_EQ(merge({a, b}).image, a);
        EXPECT_EQ(merge({b, a}).image, b);
    }
}

// A copy that the end of its file cuts short is written as it was read,
// its data size saying how many bytes that was, never padded to look
// whole: d88info then finds it, and the file read from it is still
// damaged (tolvcut's run stops at it). The last record of the disk, R 16 of slot 27 (MUS104), is
// cut 100 bytes short in a dump given twice, and beside a copy of it read with a CRC error in a
// dump that is no base of the track.
TEST(Merge, ACopyTheFileCutsShortIsNeverPadded) {
    constexpr int LastSlot = 27;
    constexpr std::size_t Missing = 100;
    const Bytes whole = writeDisk(gameDisk());
    const Bytes cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(Missing));
    DiskLayout crc = gameDisk();
    damage(crc, LastSlot, 16);
    damage(crc, LastSlot, 1);  // the cut dump is the track's base
    struct Case {
        const char* what;
        std::vector<Bytes> inputs;
    };
    const Case cases[] = {
        {"the same cut twice", {cut, cut}},
        {"a CRC error beside the cut base", {writeDisk(crc), cut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged merged = merge(c.inputs);
        EXPECT_EQ(merged.image.size(), cut.size());
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        ASSERT_EQ(disk.damaged.size(), 1u);
        EXPECT_EQ(disk.damaged[0].address.r, 16);
        const d88merge::MergedFile& mus104 = fileNamed(disk, "MUS104");
        EXPECT_FALSE(mus104.clean);
        // tolvcut's run reads whole sectors: it stops at the short one.
        EXPECT_EQ(mus104.bytes, 15 * 256);
        EXPECT_EQ(mus104.stop, "slot 27 C 13 H 1 R 16 N 1 not read");
        EXPECT_EQ(merged.report.damagedFiles, 1u);
        EXPECT_EQ(seriousProblems(merged.image).count("size-mismatch"), 1u);
    }
}

// A record the track's base lacks is added from the inputs that hold it:
// it replaces no copy of the base's, and is listed with the records only
// some inputs hold, with the input it came from. Here A, the base of slot
// 26 (each dump has one record of it damaged or missing, and A is the
// earliest), lacks R 2; the others' copies of it are damaged or outvoted.
TEST(Merge, ARecordTheBaseLacksIsAddedNotReplaced) {
    DiskLayout a = gameDisk();
    auto& track = a.tracks.at(Mus103Slot);
    track.erase(track.begin() + 1);
    struct Case {
        const char* what;
        std::vector<DiskLayout> others;  // B, C, ...
        std::size_t from;
    };
    DiskLayout damagedR2 = gameDisk();
    damage(damagedR2, Mus103Slot, 2);
    DiskLayout otherR2 = gameDisk();
    alter(otherR2, Mus103Slot, 2, 0x01);
    damage(otherR2, Mus103Slot, 5);
    DiskLayout damagedR5 = gameDisk();
    damage(damagedR5, Mus103Slot, 5);
    const Case cases[] = {
        {"B's copy damaged, C's clean", {damagedR2, damagedR5}, 2},
        {"B's copy outvoted by C and D", {otherR2, damagedR5, damagedR5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DiskLayout> dumps{a};
        dumps.insert(dumps.end(), c.others.begin(), c.others.end());
        const Merged merged = merge(images(dumps));
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        EXPECT_TRUE(disk.replaced.empty());
        ASSERT_EQ(disk.partialRecords.size(), 1u);
        EXPECT_EQ(disk.partialRecords[0].address.r, 2);
        EXPECT_EQ(disk.partialRecords[0].from, c.from);
        EXPECT_EQ(cut(merged.image, 0, Title, 'A', "MUS103"),
                  syntheticRun(Title, 'A', Mus103Slot, 1, 16));
        EXPECT_TRUE(merged.report.clean());
    }
}

// A label read from a damaged record is a label not read: B's copy of the
// label sector has a CRC error and its letter misread as 'B', and A's and
// C's labels decide. The record itself is repaired as any other.
TEST(Merge, ADamagedCopyOfTheLabelIsALabelNotRead) {
    DiskLayout b = gameDisk();
    SectorRecord& label = b.tracks.at(series::LabelTrack).at(series::LabelRecord - 1);
    label.status = DataCrcError;
    label.data.at(series::DiskLetterOffset) = 'B';
    const Merged merged = merge(images({gameDisk(), b, gameDisk()}));
    ASSERT_EQ(merged.report.disks.size(), 1u);
    EXPECT_FALSE(merged.report.disks[0].namesDiffer);
    EXPECT_EQ(merged.report.disks[0].label, "title 2, game disk A");
    EXPECT_EQ(merged.image, writeDisk(gameDisk()));
    EXPECT_TRUE(merged.report.clean());
}

// Disk names are compared as they are shown, up to their first zero byte:
// what follows it in the field is no part of the name.
TEST(Merge, DiskNamesAreComparedAsShown) {
    struct Case {
        std::string first;
        std::string second;
        bool differ;
    };
    const Case cases[] = {
        {std::string("SAME\0xyz", 8), std::string("SAME\0abc", 8), false},
        {"SAME", std::string("SAME\0abc", 8), false},
        {"SAME", "SAMEX", true},
        {"WORK 1", "WORK 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        DiskLayout x;
        x.name = c.first;
        x.tracks[0] = formattedTrack(
            0, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(r)); });
        DiskLayout y = x;
        y.name = c.second;
        EXPECT_EQ(merge(images({x, y})).report.disks[0].namesDiffer, c.differ);
    }
}

}  // namespace

namespace {

// A disk whose 164 slots all lead to one track of `records` records of
// `dataSize` bytes, C 0 H 0 N 0, R counting up: each slot's copy is merged
// on its own, 164 times the track.
Bytes oneTrackForEverySlot(int records, int dataSize) {
    Bytes image(d88::DiskHeaderSize, 0);
    const char name[] = "HOSTILE";
    std::copy(name, name + sizeof name - 1, image.begin());
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        putLE32(image, trackTableField(0, slot), d88::DiskHeaderSize);
    }
    for (int i = 0; i < records; ++i) {
        SectorRecord record;
        record.c = 0;
        record.h = 0;
        record.r = static_cast<std::uint8_t>(i & 0xFF);
        record.n = 0;
        record.data = Bytes(static_cast<std::size_t>(dataSize), 0xE5);
        append(image, writeRecord(record, static_cast<std::size_t>(records)));
    }
    putLE32(image, diskSizeField(0), static_cast<std::uint32_t>(image.size()));
    return image;
}

}  // namespace

// Every slot at one track: each slot keeps its own copy of the track, and
// the report's lists stop at MaxListedRecords, what they leave out counted,
// while the counts that decide "clean" count every record.
TEST(Merge, OneTrackForEverySlotIsMergedWithinBounds) {
    struct Case {
        const char* what;
        int records;
        int dataSize;  // 0: no data for a size code that says 128, damage
    };
    const Case cases[] = {
        {"records of no data", 4096, 0},
        {"records of data", 2000, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = oneTrackForEverySlot(c.records, c.dataSize);
        const Merged merged = merge({image, image});
        const std::size_t records = std::size_t{d88::TrackSlots} * std::size_t(c.records);
        const std::size_t recordSize = d88::SectorHeaderSize + static_cast<std::size_t>(c.dataSize);
        EXPECT_EQ(merged.image.size(), d88::DiskHeaderSize + records * recordSize);
        EXPECT_EQ(d88::readLE32(merged.image.data() + d88::DiskSizeOffset), merged.image.size());
        EXPECT_EQ(
            d88::readLE32(merged.image.data() + d88::TrackTableOffset +
                          d88::TrackTableEntrySize * (d88::TrackSlots - 1)),
            d88::DiskHeaderSize + (d88::TrackSlots - 1) * std::size_t(c.records) * recordSize);
        ASSERT_EQ(merged.report.disks.size(), 1u);
        const d88merge::DiskMerge& disk = merged.report.disks[0];
        EXPECT_EQ(disk.records, static_cast<std::int64_t>(records));
        const bool damaged = c.dataSize == 0;
        EXPECT_EQ(merged.report.damagedRecords, damaged ? records : 0);
        EXPECT_EQ(disk.damaged.size(), damaged ? d88merge::MaxListedRecords : 0);
        EXPECT_EQ(disk.unlisted,
                  damaged ? static_cast<std::int64_t>(records - d88merge::MaxListedRecords) : 0);
        EXPECT_EQ(merged.report.clean(), !damaged);
        const std::string text = d88merge::renderMergeText(merged.report);
        EXPECT_EQ(text.find("more not listed: the report lists at most 16384 records") !=
                      std::string::npos,
                  damaged);
        const nlohmann::json json = nlohmann::json::parse(d88merge::renderMergeJson(merged.report));
        EXPECT_EQ(json["disks"][0]["unlisted"], disk.unlisted);
        EXPECT_EQ(json["damagedRecords"], merged.report.damagedRecords);
    }
}

// An inspection that keeps no problem (the merge's) keeps none, and keeps
// each disk's records' damage as far as one whose every disk's problems are
// let go once it is inspected: the most kept counts each disk's alone, also
// after a disk of more problems than that.
TEST(Merge, AnInspectionKeepingNoProblemCountsEachDisksAlone) {
    DiskLayout game = gameDisk();
    damage(game, Mus103Slot, 6);
    Bytes image = oneTrackForEverySlot(16300, 0);
    append(image, writeDisk(game));
    const auto damageOf = [&](bool keepNone) {
        d88info::MemoryBytes bytes(image.data(), image.size());
        d88info::ImageInspector inspector("image", bytes, true);
        if (keepNone) {
            inspector.keepNoProblems();
        }
        std::vector<std::size_t> damage;
        while (inspector.moreDisks()) {
            const d88info::DiskReport disk = inspector.nextDisk();
            std::size_t entries = 0;
            for (const d88info::PlannedFile& file : disk.tolvcut.files) {
                entries += file.damage.size();
            }
            damage.push_back(entries);
            if (keepNone) {
                EXPECT_TRUE(inspector.problems().empty());
            } else {
                inspector.forgetProblems();
            }
        }
        return damage;
    };
    const std::vector<std::size_t> forgotten = damageOf(false);
    EXPECT_EQ(forgotten, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(damageOf(true), forgotten);
}

// With somewhere to go, a disk's bytes go there as they are made, the
// header written over the disk's start at the end; a copy is held only
// while the disk is small, so that what goes out is never held whole.
TEST(Merge, ADiskGoesToItsSinkAsItIsMade) {
    struct Sink final : d88merge::DiskSink {
        Bytes bytes;
        int appends = 0;
        bool append(const std::uint8_t* data, std::size_t size) override {
            bytes.insert(bytes.end(), data, data + size);
            ++appends;
            return true;
        }
        bool writeAt(std::size_t offset, const std::uint8_t* data, std::size_t size) override {
            EXPECT_LE(offset + size, bytes.size());
            std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
            return true;
        }
    };
    constexpr std::size_t DataSize = 1024;
    constexpr std::size_t Records = 600;
    std::uint8_t header[d88::SectorHeaderSize] = {0, 0, 1, 3};
    header[d88::DataSizeOffset] = static_cast<std::uint8_t>(DataSize & 0xFF);
    header[d88::DataSizeOffset + 1] = static_cast<std::uint8_t>(DataSize >> 8);
    const Bytes data(DataSize, 0x5A);
    for (const std::size_t kept : {std::size_t{1} << 30, std::size_t{4096}}) {
        SCOPED_TRACE(kept);
        Sink sink;
        d88merge::MergedDiskBytes memory({}, 0, 0x20, std::size_t{1} << 30);
        d88merge::MergedDiskBytes streamed({}, 0, 0x20, std::size_t{1} << 30, &sink, kept);
        for (d88merge::MergedDiskBytes* disk : {&memory, &streamed}) {
            disk->beginTrack(
                0, disk == &streamed ? std::optional<std::size_t>(Records) : std::nullopt);
            for (std::size_t i = 0; i < Records; ++i) {
                disk->addRecord(header, data.data(), data.size());
            }
            disk->endTrack();
        }
        const Bytes whole = memory.finish();
        const Bytes held = streamed.finish();
        EXPECT_EQ(sink.bytes, whole);
        EXPECT_GT(sink.appends, 1);
        EXPECT_EQ(held.empty(), kept < whole.size());
        EXPECT_EQ(streamed.held(), !held.empty());
        if (!held.empty()) {
            EXPECT_EQ(held, whole);
        }
    }
}

// A merged image that would take more than it may is refused, nothing of it
// kept, the limit named: the disk stops at the limit, not at its end.
TEST(Merge, AnImageOverItsLimitIsRefused) {
    const Bytes image = oneTrackForEverySlot(2000, 128);
    struct Case {
        std::int64_t reach;
        bool merged;
    };
    const std::size_t whole = d88::DiskHeaderSize + std::size_t{d88::TrackSlots} * 2000 * 144;
    const Case cases[] = {
        {static_cast<std::int64_t>(whole), true},
        {static_cast<std::int64_t>(whole) - 1, false},
        {1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reach);
        Bytes merged;
        MergeReport report;
        std::string error;
        EXPECT_EQ(d88merge::mergeImageBytes({image, image}, merged, report, error, c.reach),
                  c.merged);
        EXPECT_EQ(merged.size(), c.merged ? whole : 0);
        EXPECT_EQ(error, c.merged ? ""
                                  : "the merged image would take more than " +
                                        std::to_string(c.reach) + " bytes");
    }
}
