// d88merge's report of the merged image's SHA-1: the bytes of the finished
// file, in text and in JSON.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspection/hashing.h"
#include "inspection/hexdigest.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

namespace {

TEST(MergeHash, TheReportGivesTheSha1OfTheFileWritten) {
    ScratchDir scratch;
    DiskLayout damaged = syntheticSeriesDisk(2, 'A');
    damaged.tracks.at(26).at(5).status = 0xB0;  // a data CRC error: B's record is taken
    scratch.write("a.d88", writeDisk(damaged));
    scratch.write("b.d88", writeDisk(syntheticSeriesDisk(2, 'A')));
    const auto run = [&](const std::vector<std::string>& arguments) {
        return runProgram(d88mergePath(), d88mergePath(), arguments, scratch.path().string());
    };
    const auto sha1OfMerged = [&] {
        const Bytes merged = scratch.files().at("merged.d88");
        return d88info::hexOf(d88info::hashBytes(merged.data(), merged.size()).sha1);
    };

    const ToolRun text = run({"-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string last = "merged image: clean\nmerged image: SHA-1 " + sha1OfMerged() + "\n";
    const std::string out = unixText(text.out);
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);

    const ToolRun json = run({"--json", "-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("sha1"), sha1OfMerged());
}

}  // namespace
