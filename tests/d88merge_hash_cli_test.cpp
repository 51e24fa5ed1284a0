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

// Runs the d88merge program in a scratch directory on synthetic disks and checks what it reports
// about the image it wrote. The expected SHA-1 is computed here from the bytes on disk, so a run
// must finish before its hash is asked for. The catalogue test turns the same calculation round:
// it hashes an input first, writes that hash into a list, and expects the merge to match it.
TEST(MergeHash, TheReportGivesTheSha1OfTheFileWritten) {
    ScratchDir scratch;
    DiskLayout damaged = syntheticSeriesDisk(2, 'A');
    // Index 5 is the sixth record of slot 26; only its status changes, so its data still equals
    // that in b.d88.
    damaged.tracks.at(26).at(5).status = 0xB0;  // a data CRC error: B's record is taken
    scratch.write("a.d88", writeDisk(damaged));
    scratch.write("b.d88", writeDisk(syntheticSeriesDisk(2, 'A')));
    const auto run = [&](const std::vector<std::string>& arguments) {
        return runProgram(d88mergePath(), d88mergePath(), arguments, scratch.path().string());
    };
    // Fetches merged.d88 again at each call, so the JSON check below hashes the second run's file,
    // written over the first's.
    const auto sha1OfMerged = [&] {
        const Bytes merged = scratch.files().at("merged.d88");
        return d88info::hexOf(d88info::hashBytes(merged.data(), merged.size()).sha1);
    };

    const ToolRun text = run({"-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string last = "merged image: clean\nmerged image: SHA-1 " + sha1OfMerged() + "\n";
    const std::string out = unixText(text.out);
    // The sizes are unsigned: with output shorter than the expected ending, the subtraction below
    // would wrap and substr would throw.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);

    const ToolRun json = run({"--json", "-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("sha1"), sha1OfMerged());
}

#ifdef TOLVCUT_HAVE_RAPIDXML
// --match: the merged image, whole and disk by disk, against the lists,
// read before anything is merged; a list that cannot be read leaves nothing
// written.
TEST(MergeHash, TheMergedImageAgainstTheCatalogues) {
    ScratchDir scratch;
    // Both inputs are this one image, so the merge should reproduce it and its size and hash can
    // go into the list before any run.
    const Bytes disk = writeDisk(syntheticSeriesDisk(2, 'A'));
    scratch.write("a.d88", disk);
    scratch.write("b.d88", disk);
    const std::string list =
        "<datafile>\n<game name=\"t2a\"><description>Title 2, disk A</description>\n"
        "<rom name=\"t2a.d88\" size=\"" +
        std::to_string(disk.size()) + "\" sha1=\"" +
        d88info::hexOf(d88info::hashBytes(disk.data(), disk.size()).sha1) +
        "\"/>\n</game>\n</datafile>\n";
    scratch.write("dumps.xml", Bytes(list.begin(), list.end()));
    scratch.write("broken.xml", Bytes{'<', 'x', '\n'});
    const auto run = [&](const std::vector<std::string>& arguments) {
        return runProgram(d88mergePath(), d88mergePath(), arguments, scratch.path().string());
    };

    const ToolRun text = run({"--match", "dumps.xml", "-o", "merged.d88", "a.d88", "b.d88"});
    EXPECT_EQ(text.status, 0) << text.err;
    // With a single disk, the whole image and disk 0 are the same bytes, so both lines name the
    // same entry.
    const std::string lines =
        "merged image: same as t2a.d88 of t2a \"Title 2, disk A\" in dumps.xml\n"
        "merged disk 0: same as t2a.d88 of t2a \"Title 2, disk A\" in dumps.xml\n";
    const std::string out = unixText(text.out);
    ASSERT_GE(out.size(), lines.size());
    EXPECT_EQ(out.substr(out.size() - lines.size()), lines);

    const ToolRun json =
        run({"--json", "--match", "dumps.xml", "-o", "merged.d88", "a.d88", "b.d88"});
    const nlohmann::json matches = nlohmann::json::parse(json.out).at("matches");
    // Must stop here on a wrong count, since the indexing below does no bounds check.
    ASSERT_EQ(matches.size(), 2u);
    // A null disk marks the match of the whole image; a number is the index of one disk.
    EXPECT_EQ(matches[0]["disk"], nullptr);
    EXPECT_EQ(matches[1]["disk"], 0);
    EXPECT_EQ(matches[1]["match"], "same");
    EXPECT_EQ(matches[1]["entry"], "t2a");

    // A rom of the merged image's name and size with another hash: the
    // line d88info says of it.
    const std::string differing =
        "<datafile>\n<game name=\"t2a\"><description>Title 2, disk A</description>\n"
        "<rom name=\"again.d88\" size=\"" +
        std::to_string(disk.size()) + "\" sha1=\"" + std::string(40, '0') +
        "\"/>\n</game>\n</datafile>\n";
    scratch.write("other.xml", Bytes(differing.begin(), differing.end()));
    // The output is named again.d88 to equal the rom's name; the size is equal too, which leaves
    // the hash as the one difference.
    const ToolRun differs = run({"--match", "other.xml", "-o", "again.d88", "a.d88", "b.d88"});
    EXPECT_NE(
        unixText(differs.out)
            .find("merged image: differs from again.d88 of t2a \"Title 2, disk A\" in other.xml: "
                  "its name and size, other bytes (another dump, or a damaged one)\n"),
        std::string::npos)
        << differs.out;

    // One LIST a flag, whichever way it is written; the help says so.
    const ToolRun listThenImages =
        run({"--match=dumps.xml", "--match", "dumps.xml", "a.d88", "b.d88", "-o", "again.d88"});
    // The second --match is followed directly by a.d88 and b.d88: a flag that took several lists
    // would swallow the images, and the merge would have no inputs.
    EXPECT_EQ(listThenImages.status, 0) << listThenImages.err;
    EXPECT_EQ(scratch.files().count("again.d88"), 1u);
    const std::string help = run({"--help"}).out;
    EXPECT_NE(help.find("--match LIST "), std::string::npos) << help;
    // The search above would also succeed on a help text with the dots, so their absence needs its
    // own check.
    EXPECT_EQ(help.find("--match LIST ..."), std::string::npos) << help;

    // No earlier run writes other.d88, so its absence afterwards shows that this run wrote
    // nothing.
    const ToolRun broken = run({"--match", "broken.xml", "-o", "other.d88", "a.d88", "b.d88"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the parser's wording open.
    EXPECT_EQ(broken.err.rfind("d88merge: broken.xml:", 0), 0u) << broken.err;
    EXPECT_EQ(scratch.files().count("other.d88"), 0u);
}
#endif

}  // namespace
