// d88info --compare end to end: the exit statuses, the text and the JSON
// document it prints, files that cannot be read and the options that do not
// go with a comparison.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/d88layout.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

namespace {

class CompareCli : public testing::Test {
protected:
    void SetUp() override {
        Bytes sample;
        for (char letter : {'A', 'B'}) {
            append(sample, writeDisk(syntheticSeriesDisk(2, letter)));
        }
        scratch.write("first.d88", sample);
        scratch.write("copy.d88", sample);
        Bytes damaged = sample;
        // The data CRC error of the first record of track 0 on disk 0.
        damaged[d88::DiskHeaderSize + 8] = 0xB0;
        scratch.write("damaged.d88", damaged);
        Bytes truncated = sample;
        truncated.resize(truncated.size() - 100);
        scratch.write("truncated.d88", truncated);
        scratch.write("truncated-copy.d88", truncated);
    }

    ToolRun run(const std::vector<std::string>& arguments, const RunSetup& setup = {}) {
        return runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string(), setup);
    }

    ScratchDir scratch;
};

void appendText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

TEST_F(CompareCli, TheSameImagesExitZero) {
    const ToolRun result = run({"--compare", "first.d88", "copy.d88"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string out = unixText(result.out);
    // Disks A (6 tracks) and B (12) of title 2, 16 records of 16 + 256 bytes a track.
    const std::string size = std::to_string(2 * 688 + 18 * 16 * (16 + 256));
    EXPECT_EQ(out, "A  first.d88: " + size + " bytes, 2 disks\n" + "B  copy.d88: " + size +
                       " bytes, 2 disks\n" +
                       "\nthe same: the same records and data on every disk\n");
    EXPECT_EQ(result.out, expectedText(out)) << "text lines end as the platform's do";

    // Whatever problems the images hold: these end in a disk cut short.
    EXPECT_EQ(run({"--compare", "truncated.d88", "truncated-copy.d88"}).status, 0);
}

TEST_F(CompareCli, ImagesThatDifferExitThree) {
    const ToolRun result = run({"--compare", "damaged.d88", "first.d88"});
    EXPECT_EQ(result.status, 3);
    const std::string out = unixText(result.out);
    EXPECT_NE(out.find("\ndisk 0: 1 difference\n"
                       "  slot   0  C   0  H   0  R   1  N   1  status: A 0xB0 (data CRC error), "
                       "B 0x00 (normal)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\ndisk 1"), std::string::npos) << "only the disks that differ";
    EXPECT_EQ(run({"--compare", "first.d88", "truncated.d88"}).status, 3);
}

TEST_F(CompareCli, JsonIsADocumentOfItsOwnKind) {
    const ToolRun result = run({"--json", "--compare", "damaged.d88", "first.d88"});
    EXPECT_EQ(result.status, 3);
    const std::string out = unixText(result.out);
    ASSERT_EQ(out.find('\n'), out.size() - 1) << "one line";
    const nlohmann::json document = nlohmann::json::parse(out);
    EXPECT_EQ(document["compareSchema"], 2);
    EXPECT_FALSE(document.contains("schema"));
    EXPECT_EQ(document["compare"], nlohmann::json::array({"damaged.d88", "first.d88"}));
    EXPECT_EQ(document["diskCounts"], nlohmann::json::array({2, 2}));
    EXPECT_EQ(document["identical"], false);
    ASSERT_EQ(document["disks"].size(), 2u);
    EXPECT_EQ(document["disks"][0]["differences"][0]["what"], "status");
    EXPECT_EQ(document["disks"][1]["files"].size(), 11u);

    // --compare is a flag: it may stand anywhere among the other arguments.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--compare", "first.d88", "copy.d88", "--json"},
          {"--compare", "--json", "first.d88", "copy.d88"},
          {"first.d88", "copy.d88", "--json", "--compare"}}) {
        const ToolRun same = run(arguments);
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(nlohmann::json::parse(unixText(same.out))["identical"], true);
    }
}

TEST_F(CompareCli, FilesThatCannotBeRead) {
    const ToolRun one = run({"--compare", "first.d88", "missing.d88"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.out, "");
    EXPECT_EQ(unixText(one.err).rfind("d88info: missing.d88: cannot read: ", 0), 0u) << one.err;

    const ToolRun both = run({"--json", "--compare", "gone.d88", "missing.d88"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "");
    const std::string err = unixText(both.err);
    EXPECT_NE(err.find("d88info: gone.d88: cannot read: "), std::string::npos) << err;
    EXPECT_NE(err.find("d88info: missing.d88: cannot read: "), std::string::npos) << err;

    const std::filesystem::path device = scratch.path() / "full.device";
    if (!makeDeviceNode(device, DeviceNode::Full)) {
        GTEST_SKIP() << "no device node can be made here";
    }
    const int full = ::open(device.c_str(), O_WRONLY);
    ASSERT_GE(full, 0);
    RunSetup onFull;
    onFull.standardOutput = full;
    const ToolRun unwritten = run({"--compare", "damaged.d88", "first.d88"}, onFull);
    EXPECT_EQ(unwritten.status, 1);
    EXPECT_EQ(unixText(unwritten.err),
              "d88info: cannot write standard output: No space left on device\n");
    ::close(full);
}

// The records compared are those the inspection lists: a slot whose offset
// lies inside the disk header holds none on either side, and a disk whose
// track table has 160 entries, its first track at 672 where they end, is
// compared as any other (and not refused as no image).
TEST_F(CompareCli, TheRecordsTheInspectionLists) {
    // A game disk, compared though its first track's offset makes it look
    // like no image, and a plain one.
    Bytes game = readFile(scratch.path() / "first.d88");
    putLE32(game, trackTableField(0, 5), 28);
    DiskLayout disk;
    for (int slot = 0; slot < 2; ++slot) {
        disk.tracks[slot] = formattedTrack(slot, 16, 1, [slot](int r) {
            return Bytes(256, static_cast<std::uint8_t>(slot * 16 + r));
        });
    }
    Bytes shortTable = writeDisk(disk);
    shortTable.erase(shortTable.begin() + 672, shortTable.begin() + 688);
    for (int slot = 0; slot < 2; ++slot) {
        const std::size_t at = trackTableField(0, slot);
        putLE32(shortTable, at, d88::readLE32(shortTable.data() + at) - 16);
    }
    putLE32(shortTable, diskSizeField(0), static_cast<std::uint32_t>(shortTable.size()));
    struct Case {
        const char* what;
        Bytes a;
        std::size_t changed;  // slot 0, R 1, its byte 4
    };
    // A listing from offset 28 takes that byte for the status of a record.
    const Case cases[] = {
        {"slot 5 at offset 28", game, 688 + 16 + 4},
        {"a table of 160 entries", shortTable, 672 + 16 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.a;
        b[c.changed] ^= 1;
        scratch.write("a.d88", c.a);
        scratch.write("b.d88", b);
        const ToolRun result = run({"--compare", "a.d88", "b.d88"});
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_NE(unixText(result.out)
                      .find("\ndisk 0: 1 difference\n"
                            "  slot   0  C   0  H   0  R   1  N   1  data: 1 byte differs, at byte "
                            "4\n"),
                  std::string::npos)
            << result.out;
    }
}

// Files that are no images are not compared: a README and a CHANGELOG would
// be "the same", as they hold no disk alike. A disk whose header is damaged
// but which tolvcut still cuts from is compared as ever, and so is a damaged
// dump of a disk of no series (a track entry inside its header, a dump cut
// short); the bytes after the last disk are compared too.
TEST_F(CompareCli, FilesThatAreNoImagesAndBytesAfterTheLastDisk) {
    const Bytes sample = readFile(scratch.path() / "first.d88");
    const std::string text =
        "# tolvcut\n\nCuts the sound driver and the music files out of the disks.\n";
    Bytes readme(text.begin(), text.end());
    readme.resize(4000, '.');
    scratch.write("README.md", readme);
    scratch.write("CHANGELOG.md", Bytes(readme.begin(), readme.begin() + 900));
    scratch.write("empty.d88", {});
    Bytes media = sample;
    media[0x1B] = 0x55;  // disk 0's media byte: no D88 image by its first header
    scratch.write("media.d88", media);
    // A disk of no series, 2 tracks, whose slot 5 points inside its header
    // (offset 28): a damaged dump, still a D88 image; and the same disk cut
    // short, its size field past the file's end.
    DiskLayout plain;
    for (int slot = 0; slot < 2; ++slot) {
        plain.tracks[slot] = formattedTrack(
            slot, 16, 1, [](int r) { return Bytes(256, static_cast<std::uint8_t>(0x40 + r)); });
    }
    const Bytes plainDisk = writeDisk(plain);
    scratch.write("plain.d88", plainDisk);
    Bytes slotInHeader = plainDisk;
    putLE32(slotInHeader, d88::TrackTableOffset + 5 * d88::TrackTableEntrySize, 28);
    scratch.write("slot-in-header.d88", slotInHeader);
    scratch.write("plain-cut.d88", Bytes(plainDisk.begin(), plainDisk.end() - 1000));
    // The same failed read of MUS103's sixth sector in both dumps.
    DiskLayout failedRead = syntheticSeriesDisk(2, 'A');
    failedRead.tracks.at(26).at(5).status = 0xB0;
    scratch.write("failed-read.d88", writeDisk(failedRead));
    scratch.write("failed-read-copy.d88", writeDisk(failedRead));
    Bytes appended = sample;
    appendText(appended, "garbage!");
    scratch.write("appended.d88", appended);
    scratch.write("appended-copy.d88", appended);

    const std::string notCompared = ": not compared: it does not look like a D88 image";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> err;
        std::string out;  // a part of standard output; "" for none at all
    };
    const std::vector<Case> cases = {
        {{"--compare", "README.md", "CHANGELOG.md"},
         1,
         {"d88info: README.md" + notCompared, "d88info: CHANGELOG.md" + notCompared},
         ""},
        {{"--json", "--compare", "first.d88", "README.md"},
         1,
         {"d88info: README.md" + notCompared},
         ""},
        {{"--compare", "empty.d88", "first.d88"}, 1, {"d88info: empty.d88" + notCompared}, ""},
        {{"--compare", "missing.d88", "README.md"},
         1,
         {"d88info: missing.d88: cannot read: No such file or directory",
          "d88info: README.md" + notCompared},
         ""},
        {{"--compare", "media.d88", "first.d88"},
         0,
         {},
         "\nthe same: the same records and data on every disk\n"},
        {{"--compare", "slot-in-header.d88", "plain.d88"},
         3,
         {},
         "\ndisk 0: 1 difference\n  slot   5                                  track only in A\n"},
        {{"--compare", "plain.d88", "plain-cut.d88"},
         3,
         {},
         "\nthey differ: 4 differences on 1 of 1 disk; 0 files tolvcut would cut differ\n"},
        {{"--compare", "failed-read.d88", "failed-read-copy.d88"},
         0,
         {},
         "\ndisk 0: the same records\n  tolvcut  title 2, game disk A: the same 6 files\n"
         "    MUS103: the same bytes, but both dumps read them with errors: neither is known "
         "good; dump again\n\nthe same: the same records and data on every disk\n"},
        {{"--compare", "first.d88", "appended.d88"},
         3,
         {},
         "\nafter the last disk: A 0 bytes, B 8 bytes; 8 bytes differ, the first at byte 0\n"
         "\nthey differ: 0 differences on 0 of 2 disks, and the bytes after the last disk; 0 files "
         "tolvcut would cut differ\n"},
        {{"--compare", "appended.d88", "appended-copy.d88"},
         0,
         {},
         "\nthe same: the same records and data on every disk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 2] + " " + c.arguments.back());
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        std::string err;
        for (const std::string& line : c.err) {
            err += line + "\n";
        }
        EXPECT_EQ(unixText(result.err), err);
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_NE(unixText(result.out).find(c.out), std::string::npos) << result.out;
        }
    }

    const ToolRun json = run({"--json", "--compare", "first.d88", "appended.d88"});
    EXPECT_EQ(json.status, 3);
    const nlohmann::json document = nlohmann::json::parse(unixText(json.out));
    EXPECT_EQ(document["identical"], false);
    EXPECT_EQ(document["disks"][0]["differences"], nlohmann::json::array());
    EXPECT_EQ(
        document["disks"][1]["differences"],
        nlohmann::json::parse(
            R"([{"slot":null,"c":null,"h":null,"r":null,"n":null,"what":"trailing-bytes"}])"));
}

// A stream has no positions, and is compared through a copy of it: standard
// input a pipe is compared as the file it was fed from. (One disk, which a
// pipe holds whole, so that it is written before the program starts.)
TEST_F(CompareCli, AStreamIsComparedAsTheFileItCameFrom) {
    if (launcherName() == "wine") {
        GTEST_SKIP() << "no /dev/stdin under Wine";
    }
    Bytes disk = writeDisk(syntheticSeriesDisk(2, 'A'));
    disk[d88::DiskHeaderSize + 8] = 0xB0;
    scratch.write("one.d88", disk);
    scratch.write("other.d88", writeDisk(syntheticSeriesDisk(2, 'A')));
    for (const bool json : {false, true}) {
        std::vector<std::string> arguments = {"--compare", "one.d88", "other.d88"};
        if (json) {
            arguments.insert(arguments.begin(), "--json");
        }
        const ToolRun fromFile = run(arguments);
        EXPECT_EQ(fromFile.status, 3);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], disk.data(), disk.size()), static_cast<ssize_t>(disk.size()));
        ::close(ends[1]);
        arguments[arguments.size() - 2] = "/dev/stdin";
        RunSetup setup;
        setup.standardInput = ends[0];
        const ToolRun fromStream = run(arguments, setup);
        ::close(ends[0]);
        EXPECT_EQ(fromStream.status, 3);
        EXPECT_EQ(fromStream.err, "");
        std::string expected = fromFile.out;
        const std::size_t name = expected.find("one.d88");
        ASSERT_NE(name, std::string::npos);
        expected.replace(name, std::string("one.d88").size(), "/dev/stdin");
        EXPECT_EQ(fromStream.out, expected);
    }
}

TEST_F(CompareCli, UsageErrors) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--compare", "first.d88"},
          {"--compare"},
          {"--compare", "first.d88", "copy.d88", "damaged.d88"},
          {"first.d88", "--compare", "copy.d88", "damaged.d88"},
          {"--disk", "0", "--compare", "first.d88", "copy.d88"},
          {"--tracks", "--compare", "first.d88", "copy.d88"},
          {"--sectors", "--compare", "first.d88", "copy.d88"},
          {"--dump", "0:0:0", "--compare", "first.d88", "copy.d88"}}) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments.size();
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    EXPECT_NE(run({"--help"}).out.find("--compare"), std::string::npos);
}

}  // namespace
