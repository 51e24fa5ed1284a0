// d88merge end to end: the merged image and the report it prints, tolvcut
// cutting from what it wrote, the exit statuses, and an output that is
// never half written and never one of the inputs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "image/d88layout.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

namespace {

using Json = nlohmann::json;

constexpr std::uint8_t DataCrcError = 0xB0;
constexpr int Mus103Slot = 26;

// The synthetic game disk A of title 2 with a CRC error in sector R `r` of
// MUS103 (none for 0).
Bytes dump(int r) {
    DiskLayout disk = syntheticSeriesDisk(2, 'A');
    if (r > 0) {
        SectorRecord& record = disk.tracks.at(Mus103Slot).at(static_cast<std::size_t>(r - 1));
        record.status = DataCrcError;
        record.data.at(17) ^= 0x20;
    }
    return writeDisk(disk);
}

class MergeCli : public testing::Test {
protected:
    void SetUp() override {
        scratch.write("a.d88", dump(6));
        scratch.write("b.d88", dump(9));
    }

    ToolRun run(const std::vector<std::string>& arguments, const RunSetup& setup = {}) {
        return runProgram(d88mergePath(), d88mergePath(), arguments, scratch.path().string(),
                          setup);
    }

    // The folder's files other than the two dumps.
    std::map<std::string, Bytes> written() const {
        std::map<std::string, Bytes> files = scratch.files();
        files.erase("a.d88");
        files.erase("b.d88");
        return files;
    }

    ScratchDir scratch;
};

// The report without its last line, the merged image's SHA-1 (where the
// build has one: d88merge_hash_cli_test.cpp checks it).
std::string withoutSha1(const std::string& report) {
    const std::string line = "merged image: SHA-1 ";
    const std::size_t at = report.rfind(line);
    return at == std::string::npos ? report : report.substr(0, at);
}

// The worked example: two dumps, each with one CRC error in another sector
// of MUS103; the merge; tolvcut on the merged image cuts MUS103 whole.
TEST_F(MergeCli, TwoDumpsMergedAndCutWhole) {
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string out = withoutSha1(unixText(result.out));
    EXPECT_EQ(out,
              "d88merge: 2 images merged into merged.d88\n"
              "  A: a.d88, 1 disk\n"
              "  B: b.d88, 1 disk\n"
              "disk 0 \"TOLVANIK2 A\": 96 records: 95 from A, 1 from B\n"
              "  replaced slot 26 C 13 H 0 R 6 N 1 from B (A: data CRC error)\n"
              "  tolvcut title 2, game disk A: 6 files\n"
              "    DRIVER: clean\n"
              "    MUS100: clean\n"
              "    MUS101: clean\n"
              "    MUS102: clean\n"
              "    MUS103: clean (slot 26 R 6 from B)\n"
              "    MUS104: clean\n"
              "merged image: clean\n");
    EXPECT_EQ(withoutSha1(result.out), expectedText(out)) << "text lines end as the platform's do";
    EXPECT_EQ(readFile(scratch.file("merged.d88")), dump(0));

    // tolvcut cuts into the folder it runs in.
    const std::filesystem::path cuts = scratch.path() / "cuts";
    std::filesystem::create_directory(cuts);
    const ToolRun tolvcut =
        runProgram(programPath(), programArgv0(), {"../merged.d88"}, cuts.string());
    EXPECT_EQ(tolvcut.status, 0) << tolvcut.err;
    EXPECT_EQ(readFile(cuts / "MUS103"), syntheticRun(2, 'A', Mus103Slot, 1, 16));
}

TEST_F(MergeCli, TheJsonReport) {
    const ToolRun result = run({"--json", "-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Json document = Json::parse(result.out);
    EXPECT_EQ(document["mergeSchema"], 1);
    EXPECT_EQ(document["clean"], true);
    EXPECT_EQ(document["inputs"][1]["file"], "b.d88");
    const Json& disk = document["disks"][0];
    EXPECT_EQ(disk["recordsFrom"], Json::parse(R"({"A": 95, "B": 1})"));
    EXPECT_EQ(disk["replaced"], Json::parse(R"([{"slot": 26, "c": 13, "h": 0, "r": 6, "n": 1,
        "from": "B", "base": "A", "why": "data CRC error"}])"));
    EXPECT_EQ(disk["tolvcut"]["files"][4]["fromOthers"],
              Json::parse(R"([{"slot": 26, "r": 6, "from": "B"}])"));
}

// Exit status 2: written, but a record is still damaged.
TEST_F(MergeCli, DamagedEverywhereExitsTwo) {
    // Another file with the same bytes: the same file twice is one dump.
    scratch.write("a-again.d88", dump(6));
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "a-again.d88"});
    EXPECT_EQ(result.status, 2) << result.err;
    const std::string out = unixText(result.out);
    EXPECT_NE(out.find("  damaged slot 26 C 13 H 0 R 6 N 1 in every input (A: data CRC error; B: "
                       "data CRC error); kept A, the data most copies hold\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("    MUS103: still damaged: 1 damaged record: slot 26 R 6 data CRC error\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("merged image: not clean: 1 record still damaged, 1 file still damaged\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(readFile(scratch.file("merged.d88")), dump(6));
}

// A merged disk too large to be held beside the file it goes to (more
// records than are held) is written whole, and the report says that its
// files were not judged, rather than leaving tolvcut's part out unsaid.
TEST_F(MergeCli, ADiskTooLargeToJudgeIsSaidSo) {
    DiskLayout disk;
    disk.name = "MANY";
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        for (int r = 1; r <= 101; ++r) {
            SectorRecord record;
            record.c = static_cast<std::uint8_t>(slot >> 1);
            record.h = static_cast<std::uint8_t>(slot & 1);
            record.r = static_cast<std::uint8_t>(r);
            record.n = 0;  // no data: each record's size disagrees with its N
            disk.tracks[static_cast<std::size_t>(slot)].push_back(record);
        }
    }
    scratch.write("many-a.d88", writeDisk(disk));
    scratch.write("many-b.d88", writeDisk(disk));
    const ToolRun result = run({"-o", "merged.d88", "many-a.d88", "many-b.d88"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(unixText(result.out)
                  .find("  tolvcut: not judged: the merged disk holds more than the "
                        "2097152 bytes or 16384 records held for it\n"),
              std::string::npos)
        << result.out.substr(0, 2000);
    EXPECT_EQ(readFile(scratch.file("merged.d88")), writeDisk(disk));
    const ToolRun json = run({"--json", "-o", "merged.d88", "many-a.d88", "many-b.d88"});
    EXPECT_NE(json.out.find("\"notJudged\":true"), std::string::npos) << json.out.substr(0, 2000);
}

// Exit status 1, nothing written: usage errors, inputs that cannot be read
// or are no D88 image, other disks, and an output that is an input.
TEST_F(MergeCli, FailuresWriteNothing) {
    scratch.write("readme.txt", Bytes(1000, 'x'));
    scratch.write("disk-b.d88", writeDisk(syntheticSeriesDisk(2, 'B')));
    ASSERT_EQ(::symlink("a.d88", scratch.file("link.d88").c_str()), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"-o", "merged.d88", "a.d88"}, "d88merge: give two or more IMAGEs to merge\n"},
        {{"-o", "merged.d88", "a.d88", "missing.d88"},
         "d88merge: missing.d88: cannot read: No such file or directory\n"},
        {{"-o", "merged.d88", "a.d88", "readme.txt"},
         "d88merge: readme.txt: not merged: it does not look like a D88 image\n"},
        {{"-o", "merged.d88", "a.d88", "disk-b.d88"},
         "d88merge: not dumps of the same disks: disk 0: A is title 2, game disk A, B is title "
         "2, game disk B; nothing written\n"},
        {{"-o", "b.d88", "a.d88", "b.d88"},
         "d88merge: b.d88: is the input b.d88: the merged image goes to a file of its own; "
         "nothing written\n"},
        {{"-o", "link.d88", "a.d88", "b.d88"},
         "d88merge: link.d88: is the input a.d88: the merged image goes to a file of its own; "
         "nothing written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(unixText(result.err), c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(scratch.file("a.d88")), dump(6));
        EXPECT_EQ(readFile(scratch.file("b.d88")), dump(9));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("merged.d88")));
    }
    EXPECT_EQ(scratch.files().size(), 5u) << "no temporary file left";
}

// A disk whose 164 slots each start one record before the last one's in a
// track of 65,535 records of no data: every slot's walk lists the whole
// track again, and the walk of the disk passes the most records walked
// within three slots.
Bytes everySlotOneRecordEarlier() {
    Bytes track;
    for (int i = 0; i < d88::MaxRecordsPerTrack; ++i) {
        SectorRecord record;
        record.r = static_cast<std::uint8_t>(i & 0xFF);
        record.n = 0;
        append(track, writeRecord(record, static_cast<std::size_t>(d88::MaxRecordsPerTrack)));
    }
    Bytes image(d88::DiskHeaderSize, 0);
    putLE32(image, diskSizeField(0),
            static_cast<std::uint32_t>(d88::DiskHeaderSize + track.size()));
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        const int record = d88::TrackSlots - 1 - slot;
        putLE32(image, trackTableField(0, slot),
                static_cast<std::uint32_t>(d88::DiskHeaderSize + record * d88::SectorHeaderSize));
    }
    append(image, track);
    return image;
}

// A disk whose walk passes the most records d88merge walks on one disk is
// refused, in any input, before its slots' records are all walked and
// kept: exit status 1, OUT as it was, no file left.
TEST_F(MergeCli, ADiskPastTheMostRecordsWalkedIsNotMerged) {
    const Bytes image = everySlotOneRecordEarlier();
    const Bytes earlier(10, 1);
    scratch.write("first.d88", image);
    scratch.write("second.d88", image);
    scratch.write("merged.d88", earlier);
    for (const char* json : {"", "--json"}) {
        SCOPED_TRACE(json);
        std::vector<std::string> arguments{"-o", "merged.d88", "first.d88", "second.d88"};
        if (*json != 0) {
            arguments.insert(arguments.begin(), json);
        }
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(unixText(result.err),
                  "d88merge: first.d88: disk 0: its track table makes the walk of its tracks "
                  "pass 131072 records, the most d88merge walks on one disk (its slots start "
                  "inside one another's tracks); not merged; nothing written\n");
        EXPECT_EQ(written(),
                  (std::map<std::string, Bytes>{
                      {"first.d88", image}, {"second.d88", image}, {"merged.d88", earlier}}));
    }
}

// A damaged dump is still a D88 image, and merged: one cut short (its size
// field past the file's end), one whose unused track table entry points
// inside its header; the whole dump's records make the merged image clean.
TEST_F(MergeCli, DamagedDumpsAreMerged) {
    const Bytes whole = dump(0);
    Bytes slotInHeader = whole;
    putLE32(slotInHeader, d88::TrackTableOffset + 100 * d88::TrackTableEntrySize, 28);
    scratch.write("whole.d88", whole);
    scratch.write("cut.d88", Bytes(whole.begin(), whole.end() - 3000));
    scratch.write("slot-in-header.d88", slotInHeader);
    struct Case {
        std::vector<std::string> inputs;
        std::string said;  // a part of standard output
    };
    const Case cases[] = {
        {{"whole.d88", "cut.d88"}, "  record slot 27 C 13 H 1 R 6 N 1 only in A; from A\n"},
        {{"cut.d88", "whole.d88"}, "  record slot 27 C 13 H 1 R 6 N 1 only in B; from B\n"},
        {{"slot-in-header.d88", "whole.d88"}, "merged image: clean\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs[0] + " " + c.inputs[1]);
        const ToolRun result = run({"-o", "merged.d88", c.inputs[0], c.inputs[1]});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::string out = unixText(result.out);
        EXPECT_EQ(out.rfind("d88merge: 2 images merged into merged.d88\n", 0), 0u) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(out.find("merged image: clean\n"), std::string::npos) << out;
    }
}

// Bytes an input holds that no disk of its chain does, which the merged
// image therefore lacks, leave the merge not clean (exit status 2), and the
// report says whose and which: after a disk whose size field is 0, too few
// for a header, or past the 2,147,483,647 bytes D88 positions reach (a
// sparse file).
TEST_F(MergeCli, BytesNotReadLeaveTheMergeNotClean) {
    const Bytes whole = dump(0);
    const std::int64_t end = static_cast<std::int64_t>(whole.size());
    constexpr std::int64_t Reach = 0x7FFFFFFF;
    constexpr std::int64_t PastReach = Reach + 1001;
    struct Case {
        const char* what;
        std::int64_t size;        // the file's, zeros after the dump
        std::uint32_t sizeField;  // of the dump's disk; 0: its own
        std::int64_t unreadFrom;
        std::string said;
    };
    const Case cases[] = {
        {"zeros after the disk", end + 5000, 0, end + d88::DiskHeaderSize,
         "after the end of its chain of disks"},
        {"too few bytes for a header", end + 100, 0, end, "after the end of its chain of disks"},
        {"zeros past 2 GiB", PastReach, 0, end + d88::DiskHeaderSize,
         "after the end of its chain of disks"},
        {"a disk to the end of D88 positions", PastReach, static_cast<std::uint32_t>(Reach), Reach,
         "past the 2147483647 bytes that D88 positions reach"},
    };
    scratch.write("whole.d88", whole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = whole;
        if (c.sizeField != 0) {
            putLE32(bytes, d88::DiskSizeOffset, c.sizeField);
        }
        scratch.write("padded.d88", bytes);
        ASSERT_EQ(::truncate(scratch.file("padded.d88").c_str(), c.size), 0);
        const ToolRun result = run({"-o", "merged.d88", "whole.d88", "padded.d88"});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string out = unixText(result.out);
        EXPECT_NE(out.find("  B: padded.d88, "), std::string::npos) << out;
        const std::string unread = "    not read: " + std::to_string(c.size - c.unreadFrom) +
                                   " bytes from offset " + std::to_string(c.unreadFrom) + " on, " +
                                   c.said + "\n";
        EXPECT_NE(out.find(unread), std::string::npos) << out;
        EXPECT_NE(out.find("merged image: not clean: 1 input not read to its end\n"),
                  std::string::npos)
            << out;
        const Bytes merged = readFile(scratch.file("merged.d88"));
        EXPECT_EQ(Bytes(merged.begin(), merged.begin() + end), whole);

        const ToolRun json = run({"--json", "-o", "merged.d88", "whole.d88", "padded.d88"});
        EXPECT_EQ(json.status, 2) << json.err;
        const Json document = Json::parse(json.out);
        EXPECT_EQ(document["inputs"][0]["unreadBytes"], 0);
        EXPECT_EQ(document["inputs"][0]["unreadFrom"], end);
        EXPECT_EQ(document["inputs"][1]["unreadFrom"], c.unreadFrom);
        EXPECT_EQ(document["inputs"][1]["unreadBytes"], c.size - c.unreadFrom);
        EXPECT_EQ(document["unreadInputs"], 1);
        EXPECT_EQ(document["clean"], false);
    }
}

// A merged image that would pass the 2,147,483,647 bytes D88 positions
// reach is refused before any of it is written (the merge may write no
// more than 1 MiB): OUT as it was, no file left beside it. Every slot of each disk names its one
// track, and each slot keeps its own copy, so that 50 disks of 263 KB merge to 2.2 GB.
TEST_F(MergeCli, AMergePastD88PositionsIsRefusedBeforeWriting) {
    constexpr int Disks = 50;
    constexpr int Records = 16;
    constexpr std::size_t DataSize = 16384;  // size code 7
    constexpr std::size_t RecordHeaderSize = 16;
    const std::size_t diskSize = d88::DiskHeaderSize + Records * (RecordHeaderSize + DataSize);
    Bytes disk(diskSize, 0xE5);
    std::fill(disk.begin(), disk.begin() + d88::DiskHeaderSize, 0);
    putLE32(disk, d88::DiskSizeOffset, static_cast<std::uint32_t>(diskSize));
    for (int slot = 0; slot < d88::TrackSlots; ++slot) {
        putLE32(disk,
                static_cast<std::size_t>(d88::TrackTableOffset + slot * d88::TrackTableEntrySize),
                d88::DiskHeaderSize);
    }
    for (int r = 0; r < Records; ++r) {
        const std::size_t at =
            d88::DiskHeaderSize + static_cast<std::size_t>(r) * (RecordHeaderSize + DataSize);
        std::fill(disk.begin() + static_cast<std::ptrdiff_t>(at),
                  disk.begin() + static_cast<std::ptrdiff_t>(at + RecordHeaderSize), 0);
        disk[at + 2] = static_cast<std::uint8_t>(r + 1);
        disk[at + 3] = 7;
        putLE16(disk, at + 4, Records);
        putLE16(disk, at + 14, static_cast<std::uint16_t>(DataSize));
    }
    Bytes image;
    for (int i = 0; i < Disks; ++i) {
        append(image, disk);
    }
    scratch.write("first.d88", image);
    scratch.write("second.d88", image);
    const Bytes earlier(10, 1);
    scratch.write("merged.d88", earlier);
    RunSetup setup;
    setup.inChild = [] {
        const rlimit littleWritten{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &littleWritten);
    };
    const ToolRun result = run({"-o", "merged.d88", "first.d88", "second.d88"}, setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("merged.d88: cannot write: the merged image would reach past the "
                              "2147483647 bytes that D88 positions reach; nothing written"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(written(),
              (std::map<std::string, Bytes>{
                  {"first.d88", image}, {"second.d88", image}, {"merged.d88", earlier}}));
}

// An earlier OUT is replaced whole, and its permission bits kept; a link
// named OUT stays a link to the file it replaced.
TEST_F(MergeCli, AnEarlierOutputIsReplaced) {
    scratch.write("merged.d88", Bytes(10, 1));
    ASSERT_EQ(::chmod(scratch.file("merged.d88").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("merged.d88", scratch.file("out-link.d88").c_str()), 0);
    EXPECT_EQ(run({"-o", "out-link.d88", "a.d88", "b.d88"}).status, 0);
    EXPECT_EQ(written().size(), 2u) << "no temporary file left";
    if (launcherName() == "wine") {
        // Windows sees no Unix link: the name itself is replaced.
        EXPECT_EQ(readFile(scratch.file("out-link.d88")), dump(0));
        return;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("out-link.d88")));
    EXPECT_EQ(readFile(scratch.file("merged.d88")), dump(0));
    struct stat status {};
    ASSERT_EQ(::stat(scratch.file("merged.d88").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A report that cannot be written fails the run, and says that the merged
// image, which is in place by then, is there.
TEST_F(MergeCli, AReportThatCannotBeWrittenSaysTheImageIsThere) {
    if (launcherName() != "") {
        GTEST_SKIP() << "a full device is tried on the native program only";
    }
    const std::filesystem::path device = scratch.path() / "full.device";
    if (!makeDeviceNode(device, DeviceNode::Full)) {
        GTEST_SKIP() << "no device node can be made here";
    }
    const int full = ::open(device.c_str(), O_WRONLY);
    ASSERT_GE(full, 0);
    RunSetup setup;
    setup.standardOutput = full;
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"}, setup);
    ::close(full);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "d88merge: cannot write standard output: " + std::string(std::strerror(ENOSPC)) +
                  "; the merged image is written to merged.d88 all the same\n");
    EXPECT_EQ(written(), (std::map<std::string, Bytes>{{"merged.d88", dump(0)}}));
}

// A write that fails (a full file system the free space did not show)
// leaves the earlier OUT as it was, and no temporary file.
TEST_F(MergeCli, AFailedWriteKeepsTheEarlierOutput) {
#ifndef TOLVCUT_FAULT_SHIM
    GTEST_SKIP() << "no fault shim in this build";
#else
    if (launcherName() != "") {
        GTEST_SKIP() << "the fault shim is preloaded into the native program only";
    }
    scratch.write("merged.d88", Bytes(10, 1));
    RunSetup setup;
    setup.environment = {{"LD_PRELOAD", TOLVCUT_FAULT_SHIM},
                         {"TOLVCUT_FAIL_WRITING", std::to_string(ENOSPC) + ":1"}};
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"}, setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "d88merge: merged.d88: cannot write: " +
                              std::string(std::strerror(ENOSPC)) + "; nothing written\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(written(), (std::map<std::string, Bytes>{{"merged.d88", Bytes(10, 1)}}));
#endif
}

// A folder that allows no new file is an error: nothing is written in place.
TEST_F(MergeCli, AFolderThatAllowsNoNewFile) {
    const std::filesystem::path folder = scratch.path() / "closed";
    std::filesystem::create_directory(folder);
    scratch.write("closed/merged.d88", Bytes(10, 1));
    ASSERT_EQ(::chmod(scratch.file("closed/merged.d88").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    RunSetup setup;
    if (::geteuid() == 0) {
        if (launcherName() != "") {
            GTEST_SKIP() << "root may write any folder";
        }
        // As a user who owns nothing here: root may write any folder.
        setup.inChild = [] {
            const uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                _exit(126);
            }
        };
    }
    const ToolRun result = run({"-o", "closed/merged.d88", "a.d88", "b.d88"}, setup);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(unixText(result.err), "d88merge: closed/merged.d88: cannot write: " +
                                        std::string(std::strerror(EACCES)) + "\n");
    EXPECT_EQ(readFile(scratch.file("closed/merged.d88")), Bytes(10, 1));
}

// Two clean copies of an image of another writer merge back to it byte for
// byte, its header's name field, reserved bytes and flags with the rest; so
// do all of them in one file.
TEST_F(MergeCli, RealImagesMergeBackByteForByte) {
    const std::filesystem::path folder(REAL_IMAGES_DIR);
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no real images at " << REAL_IMAGES_DIR;
    }
    std::vector<std::pair<std::string, Bytes>> images;
    Bytes all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".d88" || extension == ".d77") {
            images.emplace_back(entry.path().filename().string(), readFile(entry.path()));
            append(all, images.back().second);
        }
    }
    images.emplace_back("all of them", all);
    for (const auto& [name, image] : images) {
        SCOPED_TRACE(name);
        scratch.write("first.d88", image);
        scratch.write("second.d88", image);
        const ToolRun result = run({"-o", "merged.d88", "first.d88", "second.d88"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readFile(scratch.file("merged.d88")), image);
    }
}

// A dump is merged where d88info takes it for a D88 image: one cut short
// anywhere past its first record's header, and a disk tolvcut recognises
// whatever its media byte says (0xD7, 0x53). Its missing records are
// missing, and come from the other dump.
TEST_F(MergeCli, CutDumpsAndOddMediaAreMerged) {
    const Bytes whole = dump(0);
    const auto cutTo = [](const Bytes& bytes, std::size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    struct Case {
        std::string what;
        Bytes first;
        Bytes second;
        int status;
        std::string said;  // a part of standard output
    };
    std::vector<Case> cases = {
        {"cut inside the first record", cutTo(whole, d88::DiskHeaderSize + 20), whole, 0,
         "  track slot 27 only in B; based on B\n"},
        {"cut inside a track", whole, cutTo(whole, whole.size() / 2), 0, "merged image: clean\n"},
    };
    const std::filesystem::path folder(CASES_DIR);
    const std::pair<const char*, const char*> oddMedia[] = {
        {"title1-diskA-odd-media.d88", "  tolvcut title 1, game disk A: 4 files\n"},
        {"title2-diskB-odd-media.d88", "  tolvcut title 2, game disk B: 11 files\n"},
    };
    if (std::filesystem::exists(folder)) {
        for (const auto& [file, said] : oddMedia) {
            const Bytes image = readFile(folder / file);
            cases.push_back({file, image, image, 2, said});
        }
        const Bytes title1 = readFile(folder / oddMedia[0].first);
        cases.push_back({"title 1 odd media, cut", cutTo(title1, title1.size() - 5000), title1, 2,
                         oddMedia[0].second});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write("first.d88", c.first);
        scratch.write("second.d88", c.second);
        const ToolRun result = run({"-o", "merged.d88", "first.d88", "second.d88"});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_NE(unixText(result.out).find(c.said), std::string::npos) << result.out;
        EXPECT_TRUE(std::filesystem::exists(scratch.file("merged.d88")));
    }
}

// The same file given twice, by any name or through a link, is one dump:
// merged once, with a warning, so that it cannot outvote another; where
// that leaves one, it is the usage error of one image, and says why.
TEST_F(MergeCli, TheSameFileGivenTwiceIsOneDump) {
    // A weak sector read cleanly but wrongly in `weak.d88`, R 3 of MUS103.
    DiskLayout disk = syntheticSeriesDisk(2, 'A');
    disk.tracks.at(Mus103Slot).at(2).data.at(40) ^= 0x01;
    scratch.write("weak.d88", writeDisk(disk));
    scratch.write("clean.d88", dump(0));
    ASSERT_EQ(::symlink("weak.d88", scratch.file("link.d88").c_str()), 0);
    struct Case {
        std::vector<std::string> images;
        int status;
        std::string err;
        std::string said;  // a part of standard output
    };
    const Case cases[] = {
        {{"a.d88", "a.d88"},
         1,
         "d88merge: give two or more IMAGEs to merge: a.d88 and a.d88 are the same file\n",
         ""},
        {{"a.d88", "./a.d88", "a.d88"},
         1,
         "d88merge: give two or more IMAGEs to merge: a.d88, ./a.d88 and a.d88 are the same "
         "file\n",
         ""},
        {{"weak.d88", "link.d88", "clean.d88"},
         2,
         "d88merge: warning: link.d88 is the same file as weak.d88: merged once\n",
         "  conflict slot 26 C 13 H 0 R 3 N 1: the undamaged copies of A, B differ, no majority; "
         "kept A\n"},
        {{"clean.d88", "weak.d88", "./weak.d88"},
         2,
         "d88merge: warning: ./weak.d88 is the same file as weak.d88: merged once\n",
         "  B: weak.d88, 1 disk\ndisk 0 \"TOLVANIK2 A\": 96 records: 96 from A\n  conflict slot "
         "26 C 13 H 0 R 3 N 1: the undamaged copies of A, B differ, no majority; kept A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images[1]);
        std::vector<std::string> arguments{"-o", "merged.d88"};
        arguments.insert(arguments.end(), c.images.begin(), c.images.end());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(unixText(result.err), c.err);
        const std::string out = unixText(result.out);
        if (c.said.empty()) {
            EXPECT_EQ(out, "");
            EXPECT_FALSE(std::filesystem::exists(scratch.file("merged.d88")));
        } else {
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
            EXPECT_EQ(out.find("  C: "), std::string::npos) << out;
        }
    }
}

}  // namespace

namespace {

const std::string OwnFile = ": the merged image goes to a file of its own; nothing written\n";

// OUT the file that standard output or standard error goes to is refused,
// by the identity test that keeps an input from being OUT: the image would
// replace the report or the messages that the shell keeps there.
TEST_F(MergeCli, TheFileAStandardStreamGoesToIsNoOutput) {
    const Bytes earlier = {'l', 'o', 'g', '\n'};
    struct Case {
        const char* what;
        std::string output;  // OUT
        bool toError;        // the file is standard error's, else standard output's
        bool append;         // opened as ">>" opens it, else as ">"
        bool nativeOnly;     // a path of /dev, which only Linux has
    };
    const Case cases[] = {
        {"-o /dev/stdout >> log.txt", "/dev/stdout", false, true, true},
        {"-o log.txt > log.txt", "log.txt", false, false, false},
        {"-o /dev/stderr 2>> log.txt", "/dev/stderr", true, true, true},
        {"-o log.txt 2> log.txt", "log.txt", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.nativeOnly && launcherName() == "wine") {
            continue;
        }
        scratch.write("log.txt", earlier);
        RunSetup setup;
        int error = -1;
        if (c.toError) {
            error =
                ::open(scratch.file("log.txt").c_str(), O_WRONLY | (c.append ? O_APPEND : O_TRUNC));
            ASSERT_GE(error, 0);
            setup.standardError = error;
        } else {
            setup.outputFile = "log.txt";
            setup.appendOutput = c.append;
        }
        const ToolRun result = run({"-o", c.output, "a.d88", "b.d88"}, setup);
        if (error >= 0) {
            ::close(error);
        }
        EXPECT_EQ(result.status, 1);
        const std::string said = "d88merge: " + c.output + ": is the file that standard " +
                                 (c.toError ? "error" : "output") + " goes to" + OwnFile;
        const Bytes kept = c.append ? earlier : Bytes{};
        Bytes log = kept;
        if (c.toError) {
            const std::string text = expectedText(said);
            log.insert(log.end(), text.begin(), text.end());
        } else {
            EXPECT_EQ(unixText(result.err), said);
        }
        EXPECT_EQ(written(), (std::map<std::string, Bytes>{{"log.txt", log}}));
    }
}

// A read-only OUT is refused for a user other than root, its bytes kept, as
// tolvcut refuses it; root may write any file on Linux, and replaces it, its
// mode kept. Windows' read-only files are read-only for every user.
TEST_F(MergeCli, AReadOnlyOutput) {
    const Bytes earlier(10, 1);
    const bool asRoot = ::geteuid() == 0 && launcherName() != "wine";
    struct Case {
        const char* what;
        bool asNobody;  // dropped to another user, where the tests run as root
        bool refused;
    };
    const Case cases[] = {
        {"as another user", true, true},
        {"as the user the tests run as", false, !asRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSetup setup;
        if (c.asNobody) {
            if (::geteuid() != 0 || launcherName() != "") {
                continue;  // no other user to be
            }
            ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
            setup.inChild = [] {
                const uid_t nobody = 65534;
                if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                    _exit(126);
                }
            };
        }
        scratch.write("merged.d88", earlier);
        ASSERT_EQ(::chmod(scratch.file("merged.d88").c_str(), 0444), 0);
        const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"}, setup);
        ::chmod(scratch.path().c_str(), 0755);
        EXPECT_EQ(result.status, c.refused ? 1 : 0) << result.err;
        EXPECT_EQ(unixText(result.err), c.refused ? "d88merge: merged.d88: cannot write: " +
                                                        std::string(std::strerror(EACCES)) + "\n"
                                                  : "");
        EXPECT_EQ(written(),
                  (std::map<std::string, Bytes>{{"merged.d88", c.refused ? earlier : dump(0)}}));
        struct stat status {};
        ASSERT_EQ(::stat(scratch.file("merged.d88").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0444u);
        ::unlink(scratch.file("merged.d88").c_str());
    }
}

// An OUT that is no regular file is refused, and nothing written: a FIFO,
// a directory or a device (Windows' NUL, CON and CONOUT$ in any folder) is
// never written in place, and a link that leads to no file says why.
TEST_F(MergeCli, AnOutputThatIsNoRegularFile) {
    ASSERT_EQ(::mkfifo(scratch.file("out.fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(scratch.path() / "folder");
    // In a folder of their own, which the look at the written files skips.
    std::filesystem::create_directory(scratch.path() / "links");
    ASSERT_EQ(::symlink("loop-b.d88", scratch.file("links/loop-a.d88").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a.d88", scratch.file("links/loop-b.d88").c_str()), 0);
    ASSERT_EQ(::symlink("missing/x.d88", scratch.file("nowhere.d88").c_str()), 0);
    const std::string notRegular =
        ": cannot write: not a regular file, and never written in place\n";
    enum Where { Everywhere, NotWine, WineOnly };
    struct Case {
        std::string output;
        std::string err;
        Where where = Everywhere;
    };
    const Case cases[] = {
        {"out.fifo", "d88merge: out.fifo" + notRegular, NotWine},
        {"folder", "d88merge: folder" + notRegular},
        {"NUL", "d88merge: NUL" + notRegular, WineOnly},
        {"CON", "d88merge: CON" + notRegular, WineOnly},
        {"CONOUT$", "d88merge: CONOUT$" + notRegular, WineOnly},
        {"folder\\nul.d88", "d88merge: folder\\nul.d88" + notRegular, WineOnly},
        {"links/loop-a.d88",
         "d88merge: links/loop-a.d88: cannot write: a loop of symbolic links\n"},
        {"nowhere.d88", "d88merge: nowhere.d88: cannot write: a symbolic link that leads nowhere\n",
         NotWine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const bool onWine = launcherName() == "wine";
        if ((c.where == NotWine && onWine) || (c.where == WineOnly && !onWine)) {
            continue;  // Windows sees no FIFO or link to nothing; Linux has no NUL
        }
        const ToolRun result = run({"-o", c.output, "a.d88", "b.d88"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(unixText(result.err), c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(written(), (std::map<std::string, Bytes>{})) << "no temporary file left";
    }
}

// A signal that ends the program while the image is written leaves nothing
// of it, and the earlier OUT as it was: every signal whose default action
// ends a process, those from outside (ulimit -t sends SIGXCPU) and those of
// an abort or a fault; SIGKILL too where the new file has no name until it
// is complete, and where the file system has no such files, every signal
// but SIGKILL removes the temporary file.
TEST_F(MergeCli, ASignalLeavesNothingBehind) {
#ifndef TOLVCUT_FAULT_SHIM
    GTEST_SKIP() << "no fault shim in this build";
#else
    if (launcherName() != "") {
        GTEST_SKIP() << "the fault shim is preloaded into the native program only";
    }
    const int probe = ::open(scratch.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    const bool unnamedFiles = probe >= 0;
    if (probe >= 0) {
        ::close(probe);
    }
    const Bytes earlier(10, 1);
    struct Case {
        std::string what;
        const char* fault;  // TOLVCUT_SIGNAL_WRITING or TOLVCUT_SIGNAL_LINKED
        int signalNumber;
        bool unnamed;  // the new file without a name until it is complete
    };
    std::vector<Case> cases;
    const std::pair<int, const char*> endings[] = {
        {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},     {SIGPWR, "SIGPWR"},
        {SIGIO, "SIGIO"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGRTMIN + 3, "SIGRTMIN+3"},
        {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"},
    };
    for (const auto& [signalNumber, name] : endings) {
        for (const bool unnamed : {true, false}) {
            const std::string kind = unnamed ? " (unnamed file)" : " (named file)";
            cases.push_back({name + std::string(" while writing") + kind, "TOLVCUT_SIGNAL_WRITING",
                             signalNumber, unnamed});
            cases.push_back({name + std::string(" once linked") + kind, "TOLVCUT_SIGNAL_LINKED",
                             signalNumber, unnamed});
        }
    }
    cases.push_back(
        {"SIGKILL while writing (unnamed file)", "TOLVCUT_SIGNAL_WRITING", SIGKILL, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unnamed && !unnamedFiles) {
            continue;
        }
        if (!c.unnamed && std::string(c.fault) == "TOLVCUT_SIGNAL_LINKED") {
            continue;  // a named file is never linked
        }
        scratch.write("merged.d88", earlier);
        RunSetup setup;
        setup.environment = {{"LD_PRELOAD", TOLVCUT_FAULT_SHIM},
                             {c.fault, std::to_string(c.signalNumber) + ":1"}};
        if (!c.unnamed) {
            setup.environment.push_back({"TOLVCUT_NO_UNNAMED_FILES", "1"});
        }
        setup.inChild = [] {
            const rlimit noCore{0, 0};  // SIGABRT and the like would leave a core file
            setrlimit(RLIMIT_CORE, &noCore);
        };
        const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"}, setup);
        EXPECT_EQ(result.status, 128 + c.signalNumber) << result.err;
        EXPECT_EQ(written(), (std::map<std::string, Bytes>{{"merged.d88", earlier}}));
    }
#endif
}

// A path in a message or in the text report is shown as the user wrote it:
// on Windows its backslashes are the folders' separators, and stay; on
// Linux a backslash is a byte of the name like any other, and escaped.
TEST_F(MergeCli, PathsAsTheUserWroteThem) {
    const bool onWine = launcherName() == "wine";
    const ToolRun missing = run({"-o", "merged.d88", "a.d88", ".\\missing.d88"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(unixText(missing.err), std::string("d88merge: ") +
                                         (onWine ? ".\\missing.d88" : ".\\x5Cmissing.d88") +
                                         ": cannot read: No such file or directory\n");
    if (!onWine) {
        return;
    }
    const ToolRun merged = run({"-o", ".\\merged.d88", ".\\a.d88", "b.d88"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(unixText(merged.out)
                  .rfind("d88merge: 2 images merged into .\\merged.d88\n"
                         "  A: .\\a.d88, 1 disk\n",
                         0),
              0u)
        << merged.out;
}

}  // namespace
