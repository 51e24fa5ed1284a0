// d88info --match and --hash-values end to end: the report as it was with
// the matches under what they concern, the lists read before any report, the options that
// do not go with it, the hashes given in place of computed, and the real
// image a software list catalogues.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/hashing.h"
#include "inspection/hexdigest.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

using namespace d88info;

namespace {

class MatchCli : public testing::Test {
protected:
    void SetUp() override {
        series = writeDisk(syntheticSeriesDisk(1, 'A'));
        firstDisk = series.size();
        append(series, writeDisk(syntheticSeriesDisk(1, 'B')));
        scratch.write("series.d88", series);
        const FileHashes diskA = hashBytes(series.data(), firstDisk);
        // Disk A by its SHA-1 under another name; the whole file's name and
        // size with other bytes; disk B's size and name, another CRC-32.
        writeText("dumps.xml",
                  "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"title1\">\n"
                  "<description>Title 1 &amp; more</description>\n"
                  "<rom name=\"title1a.d88\" size=\"" +
                      std::to_string(firstDisk) + "\" sha1=\"" + hexOf(diskA.sha1) +
                      "\"/>\n<rom name=\"series.d88\" size=\"" + std::to_string(series.size()) +
                      "\" crc=\"00000000\" sha1=\"" + std::string(40, '0') +
                      "\"/>\n</game>\n</datafile>\n");
        writeText("other.xml", "<?xml version=\"1.0\"?>\n<datafile>\n</datafile>\n");
        writeText("broken.xml", "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"g\">\n");
    }

    ToolRun run(const std::vector<std::string>& arguments) {
        return runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string());
    }

    nlohmann::json json(const std::vector<std::string>& arguments) {
        const ToolRun result = run(arguments);
        EXPECT_NE(result.status, 1) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // The hash values the page would write for series.d88.
    nlohmann::json hashValues() const {
        const auto range = [this](std::size_t offset, std::size_t length) {
            const FileHashes hashes = hashBytes(series.data() + offset, length);
            return nlohmann::json{{"offset", offset},
                                  {"length", length},
                                  {"crc32", hexOf(hashes.crc32)},
                                  {"md5", hexOf(hashes.md5)},
                                  {"sha1", hexOf(hashes.sha1)}};
        };
        return {{"hashValues", 1},
                {"images",
                 {{{"name", "series.d88"},
                   {"ranges",
                    {range(0, series.size()), range(0, firstDisk),
                     range(firstDisk, series.size() - firstDisk)}}}}}};
    }

    void writeText(const std::string& name, const std::string& text) {
        scratch.write(name, Bytes(text.begin(), text.end()));
    }

    ScratchDir scratch;
    Bytes series;               // disks A and B of title 1
    std::size_t firstDisk = 0;  // disk A's size
};

// The report's lines without those of the catalogue.
std::string withoutCatalogueLines(const std::string& report) {
    std::string kept;
    std::size_t at = 0;
    while (at < report.size()) {
        const std::size_t next = std::min(report.find('\n', at), report.size() - 1) + 1;
        const std::string line = report.substr(at, next - at);
        if (line.rfind("  catalogue      ", 0) != 0) {
            kept += line;
        }
        at = next;
    }
    return kept;
}

// Without --match nothing changes; with it, the report is the same but for
// the matches under what they concern, the file's under its first line and
// each disk's under its fields, before its tracks: the whole file differs
// from the rom of its name, disk A is a known dump, disk B is in no list.
TEST_F(MatchCli, TheReportStaysAsItIsWithTheMatchesUnderWhatTheyConcern) {
    const std::string fileLine =
        "series.d88: " + std::to_string(series.size()) + " bytes, 2 disks\n";
    const std::string differs =
        "  catalogue      differs from series.d88 of title1 \"Title 1 & more\" in dumps.xml: "
        "its name and size, other bytes (another dump, or a damaged one)\n";
    const std::string same =
        "  catalogue      same as title1a.d88 of title1 \"Title 1 & more\" in dumps.xml\n";
    const std::string none = "  catalogue      in none of the lists\n";
    for (const std::vector<std::string>& detail :
         {std::vector<std::string>{}, std::vector<std::string>{"--tracks"}}) {
        std::vector<std::string> plainArguments = detail;
        plainArguments.push_back("series.d88");
        std::vector<std::string> matchArguments = detail;
        matchArguments.insert(matchArguments.end(),
                              {"--match", "dumps.xml", "--match", "other.xml", "series.d88"});
        const ToolRun plain = run(plainArguments);
        const ToolRun matched = run(matchArguments);
        // The Windows program writes CR LF line ends.
        const std::string out = unixText(matched.out);
        EXPECT_EQ(plain.status, matched.status) << matched.err;
        EXPECT_EQ(withoutCatalogueLines(out), unixText(plain.out));
        EXPECT_EQ(out.rfind(fileLine + differs, 0), 0u) << out;
        const std::size_t diskA = out.find("\ndisk 0 at offset");
        const std::size_t diskB = out.find("\ndisk 1 at offset");
        const std::size_t folder = out.find("\nfiles the folder holds");
        ASSERT_LT(diskA, diskB);
        ASSERT_LT(diskB, folder);
        const std::string linesOfA = out.substr(diskA, diskB - diskA);
        const std::string linesOfB = out.substr(diskB, folder - diskB);
        // Under the verdict, whose last line ends the disk without --tracks.
        const std::size_t aAt = linesOfA.find(same);
        ASSERT_NE(aAt, std::string::npos) << linesOfA;
        EXPECT_EQ(linesOfA.find(none), std::string::npos);
        EXPECT_LT(linesOfA.find("  tolvcut"), aAt);
        EXPECT_EQ(linesOfA.find("    slot  ") < aAt, false);
        if (detail.empty()) {
            EXPECT_EQ(aAt + same.size(), linesOfA.size());
            EXPECT_EQ(linesOfB.substr(linesOfB.size() - none.size()), none);
        } else {
            EXPECT_NE(linesOfA.find("    slot  ", aAt), std::string::npos);
            EXPECT_NE(linesOfB.find(none), std::string::npos);
        }
    }

    nlohmann::json before = json({"--json", "series.d88"});
    nlohmann::json after = json({"--json", "--match", "dumps.xml", "series.d88"});
    const nlohmann::json file = after["matches"];
    ASSERT_EQ(after["disks"].size(), 2u);
    const nlohmann::json diskA = after["disks"][0]["matches"];
    const nlohmann::json diskB = after["disks"][1]["matches"];
    after.erase("matches");
    after["disks"][0].erase("matches");
    after["disks"][1].erase("matches");
    EXPECT_EQ(before, after);
    EXPECT_FALSE(after.contains("diskMatches"));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["match"], "differs");
    EXPECT_EQ(file[0]["rom"], "series.d88");
    ASSERT_EQ(diskA.size(), 1u);
    EXPECT_EQ(diskA[0]["match"], "same");
    EXPECT_EQ(diskA[0]["entry"], "title1");
    EXPECT_EQ(diskA[0]["list"], "dumps.xml");
    EXPECT_EQ(diskB, nlohmann::json::array());

    // The one disk asked for has its matches, and the hashes with them the
    // same as without.
    const nlohmann::json one =
        json({"--json", "--hashes", "--disk", "1", "--match", "dumps.xml", "series.d88"});
    ASSERT_EQ(one["disks"].size(), 1u);
    EXPECT_EQ(one["disks"][0]["matches"], nlohmann::json::array());
    EXPECT_EQ(one["hashes"], json({"--json", "--hashes", "--disk", "1", "series.d88"})["hashes"]);
    const nlohmann::json both = json({"--json", "--hashes", "--match", "dumps.xml", "series.d88"});
    EXPECT_EQ(both["hashes"], json({"--json", "--hashes", "series.d88"})["hashes"]);
}

// A report cut short at the most problems kept, with its first disk: its
// matches and hashes are those of the disks it reports, though the whole
// file was hashed before it.
TEST_F(MatchCli, AReportCutShortHasTheMatchesOfItsDisksAlone) {
    DiskLayout hostile;
    hostile.name = "HOSTILE";
    for (int i = 0; i < d88::MaxRecordsPerTrack; ++i) {
        SectorRecord record;
        record.r = static_cast<std::uint8_t>(i & 0xFF);
        hostile.tracks[0].push_back(record);  // no data, each one a problem
    }
    Bytes image = writeDisk(hostile);
    append(image, series);
    scratch.write("hostile.d88", image);
    const nlohmann::json report =
        json({"--json", "--hashes", "--match", "dumps.xml", "hostile.d88"});
    ASSERT_EQ(report["disks"].size(), 1u);
    EXPECT_EQ(report["diskCount"], 3);
    EXPECT_EQ(report["disks"][0]["matches"], nlohmann::json::array());
    EXPECT_EQ(report["hashes"]["disks"].size(), 1u);
    EXPECT_EQ(report["warnings"].back()["code"], "too-many-problems");

    const std::string text = run({"--match", "dumps.xml", "hostile.d88"}).out;
    std::size_t lines = 0;
    for (std::size_t at = text.find("\n  catalogue "); at != std::string::npos;
         at = text.find("\n  catalogue ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << text;  // the whole file's and disk 0's
}

// A folder is every *.xml in it; a list that cannot be read, wherever it
// stands on the line, ends the run before any report, naming it and its
// line.
TEST_F(MatchCli, EveryListIsReadBeforeAnyReport) {
    std::filesystem::create_directory(scratch.path() / "lists");
    std::filesystem::copy_file(scratch.path() / "dumps.xml", scratch.path() / "lists/dumps.xml");
    const nlohmann::json folder = json({"--json", "--match", "lists", "series.d88"});
    // The list's path as the program made it, in its JSON's escaping: the
    // Windows program joins the folder and the name with a backslash.
    EXPECT_EQ(folder["disks"][0]["matches"][0]["list"],
              launcherName() == "wine" ? "lists\\x5Cdumps.xml" : "lists/dumps.xml");

    // A device that is no list (opened by no one: it is refused by name).
    const char* const device = launcherName() == "wine" ? "NUL" : "/dev/null";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--match", "dumps.xml", "--match", "broken.xml", "series.d88", "series.d88"},
         "d88info: broken.xml:4: not XML: "},
        {{"--json", "--match", "absent.xml", "series.d88"}, "d88info: absent.xml: "},
        {{"--match", "nolists", "series.d88"},
         "d88info: nolists: a folder with no list in it (no *.xml or *.dat file)\n"},
        {{"--match", "dumps.xml", "--hash-values", device, "series.d88"},
         "d88info: " + std::string(device) + ": not read: a device, not a hash-values document\n"},
        {{"--match", device, "series.d88"},
         "d88info: " + std::string(device) + ": not read: a device, not a list of dumps\n"},
    };
    std::filesystem::create_directory(scratch.path() / "nolists");
    writeText("nolists/dumps.txt", "not a list");
    for (const auto& test : cases) {
        const ToolRun result = run(test.arguments);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(unixText(result.err).rfind(test.message, 0), 0u) << result.err;
    }
}

// A catalogue and a comparison are other things than a report: --match
// goes with neither, nor with a dump.
// One LIST a flag, in either of its spellings: the argument after it is an
// image; a list with no entries is matched, and said to hold none.
TEST_F(MatchCli, EachMatchTakesOneListAndAnEmptyListIsSaidToBeEmpty) {
    const nlohmann::json twice =
        json({"--json", "--match=dumps.xml", "--match", "other.xml", "series.d88"});
    EXPECT_EQ(twice["file"], "series.d88");
    EXPECT_EQ(twice["disks"][0]["matches"][0]["list"], "dumps.xml");

    const ToolRun listThenImage = run({"--match", "dumps.xml", "series.d88", "series.d88"});
    EXPECT_EQ(listThenImage.status, 0) << listThenImage.err;
    const std::string text = unixText(listThenImage.out);
    EXPECT_EQ(text.rfind("series.d88: "), text.find("\nseries.d88: ") + 1) << text;

    const ToolRun empty = run({"--match", "other.xml", "series.d88"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(unixText(empty.err), "d88info: other.xml: holds no entries: nothing matches it\n");
    EXPECT_NE(empty.out.find("in none of the lists"), std::string::npos) << empty.out;

    const ToolRun help = run({"--help"});
    EXPECT_NE(help.out.find("--match LIST "), std::string::npos);
    EXPECT_EQ(help.out.find("--match LIST ..."), std::string::npos);
}

TEST_F(MatchCli, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--match", "dumps.xml", "--dat", "series.d88"},
        {"--match", "dumps.xml", "--compare", "series.d88", "series.d88"},
        {"--match", "dumps.xml", "--dump", "0:0:0", "series.d88"},
        {"--hash-values", "values.json", "--dat", "series.d88"},
        {"--match", "series.d88"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments[2];
        EXPECT_EQ(result.out, "") << arguments[2];
    }
}

// The hashes given give the report the hashes computed would; a range the
// report needs and the values lack, or values that are not what the page
// writes, end the run naming the file.
TEST_F(MatchCli, HashValuesStandInForTheHashes) {
    writeText("values.json", hashValues().dump());
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"--json", "--match", "dumps.xml"},
          std::vector<std::string>{"--match", "dumps.xml"},
          std::vector<std::string>{"--json", "--hashes", "--disk", "1"}}) {
        std::vector<std::string> given = asked;
        given.insert(given.end(), {"--hash-values", "values.json", "series.d88"});
        std::vector<std::string> computed = asked;
        computed.push_back("series.d88");
        const ToolRun fromValues = run(given);
        EXPECT_EQ(fromValues.err, "");
        EXPECT_EQ(fromValues.out, run(computed).out) << asked[0];
    }

    nlohmann::json lacking = hashValues();
    lacking["images"][0]["ranges"].erase(2);
    nlohmann::json shortSha1 = hashValues();
    shortSha1["images"][0]["ranges"][1]["sha1"] = "abc";
    nlohmann::json later = hashValues();
    later["hashValues"] = 2;
    nlohmann::json negative = hashValues();
    negative["images"][0]["ranges"][0]["offset"] = -1;
    const struct {
        std::string document;
        std::string message;
    } cases[] = {
        {lacking.dump(), "d88info: series.d88: the hash values give no range at " +
                             std::to_string(firstDisk) + " of " +
                             std::to_string(series.size() - firstDisk) + " bytes of it\n"},
        {shortSha1.dump(), "d88info: values.json: not hash values: a range of series.d88 without"},
        {later.dump(), "d88info: values.json: not hash values: its hashValues is not 1\n"},
        {negative.dump(), "d88info: values.json: not hash values: a range of series.d88 without"},
        {"{\"hashValues\": 1, ", "d88info: values.json: not hash values: not JSON: "},
        {std::string(std::size_t{5} << 20, ' '),
         "d88info: values.json: not hash values: larger than 4 MiB\n"},
    };
    for (const auto& test : cases) {
        writeText("values.json", test.document);
        const ToolRun result =
            run({"--match", "dumps.xml", "--hash-values", "values.json", "series.d88"});
        EXPECT_EQ(result.status, 1) << test.message;
        EXPECT_EQ(unixText(result.err).rfind(test.message, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "") << test.message;  // hashed before any report
    }
}

// The real image that mz2500.xml lists: the whole file, its one trailing
// byte included, is software unk6; its disk alone is in no list.
TEST_F(MatchCli, TheCataloguedRealImage) {
    const std::string image = SOURCE_DIR "/../shared/catalogued/mz2500-brown-unk6.d88";
    const std::string list = "/usr/share/games/mame/hash/mz2500.xml";
    if (!std::filesystem::exists(image) || !std::filesystem::exists(list)) {
        GTEST_SKIP() << "no " << image << " or no " << list;
    }
    const nlohmann::json report = json({"--json", "--match", list, image});
    ASSERT_EQ(report["matches"].size(), 1u);
    EXPECT_EQ(report["matches"][0]["match"], "same");
    EXPECT_EQ(report["matches"][0]["entry"], "unk6");
    EXPECT_EQ(report["matches"][0]["size"], 697009);
    ASSERT_EQ(report["disks"].size(), 1u);
    EXPECT_EQ(report["disks"][0]["matches"], nlohmann::json::array());
}

}  // namespace
