// d88merge end to end: the merged image and the report it prints, tolvcut
// cutting from what it wrote, the exit statuses, and an output that is
// never half written and never one of the inputs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The worked example: two dumps, each with one CRC error in another sector
// of MUS103; the merge; tolvcut on the merged image cuts MUS103 whole.
TEST_F(MergeCli, TwoDumpsMergedAndCutWhole) {
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string out = unixText(result.out);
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
    EXPECT_EQ(result.out, expectedText(out)) << "text lines end as the platform's do";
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
    const ToolRun result = run({"-o", "merged.d88", "a.d88", "a.d88"});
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
        GTEST_SKIP() << "/dev/full is the native system's";
    }
    const int full = ::open("/dev/full", O_WRONLY);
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

}  // namespace
