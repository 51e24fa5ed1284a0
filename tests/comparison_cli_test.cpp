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

TEST_F(CompareCli, TheSameImagesExitZero) {
    const ToolRun result = run({"--compare", "first.d88", "copy.d88"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string out = unixText(result.out);
    // Disks A (6 tracks) and B (12) of title 2, 16 records of 16 + 256 bytes a track.
    const std::string size = std::to_string(2 * 688 + 18 * 16 * (16 + 256));
    EXPECT_EQ(out, "A  first.d88: " + size + " bytes, 2 disks\n" +
                       "B  copy.d88: " + size + " bytes, 2 disks\n" +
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
    EXPECT_EQ(document["compareSchema"], 1);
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

    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    RunSetup onFull;
    onFull.standardOutput = full;
    const ToolRun unwritten = run({"--compare", "damaged.d88", "first.d88"}, onFull);
    EXPECT_EQ(unwritten.status, 1);
    EXPECT_EQ(unixText(unwritten.err),
              "d88info: cannot write standard output: No space left on device\n");
    ::close(full);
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
