// d88info --hashes and --dat end to end: the report as it was with the
// hashes after it, a disk the file's end cuts short, the catalogue read back
// as XML, the real image a software list catalogues.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspection/hashing.h"
#include "tests/expectedcuts.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

#ifdef TOLVCUT_HAVE_RAPIDXML
#include <rapidxml/rapidxml.hpp>
#endif

using namespace d88info;

namespace {

class HashesCli : public testing::Test {
protected:
    void SetUp() override {
        series = writeDisk(syntheticSeriesDisk(1, 'A'));
        firstDisk = series.size();
        append(series, writeDisk(syntheticSeriesDisk(1, 'B')));
        scratch.write("series.d88", series);
        cutShort = writeDisk(syntheticSeriesDisk(2, 'A'));
        cutShort.resize(cutShort.size() - 5000);
        scratch.write("short.d88", cutShort);
    }

    ToolRun run(const std::vector<std::string>& arguments) {
        return runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string());
    }

    nlohmann::json json(const std::vector<std::string>& arguments) {
        const ToolRun result = run(arguments);
        EXPECT_NE(result.status, 1) << result.err;
        return nlohmann::json::parse(result.out);
    }

    ScratchDir scratch;
    Bytes series;               // disks A and B of title 1
    std::size_t firstDisk = 0;  // disk A's size
    Bytes cutShort;
};

nlohmann::json hashesOf(const Bytes& bytes, std::size_t from, std::size_t count) {
    const FileHashes hashes = hashBytes(bytes.data() + from, count);
    return {{"size", hashes.size},
            {"crc32", hexOf(hashes.crc32)},
            {"md5", hexOf(hashes.md5)},
            {"sha1", hexOf(hashes.sha1)}};
}

bool holdsHashes(const nlohmann::json& entry, const nlohmann::json& hashes) {
    for (const auto& [key, value] : hashes.items()) {
        if (entry.at(key) != value) {
            return false;
        }
    }
    return true;
}

// Without --hashes nothing changes; with it, the report is the same up to
// the hashes, which come last, in text and in JSON.
TEST_F(HashesCli, TheReportStaysAsItIsWithTheHashesAfterIt) {
    for (const char* image : {"series.d88", "short.d88"}) {
        const ToolRun plain = run({image});
        const ToolRun hashed = run({"--hashes", image});
        EXPECT_EQ(plain.status, hashed.status) << image;
        ASSERT_EQ(hashed.out.compare(0, plain.out.size(), plain.out), 0) << image;
        EXPECT_EQ(hashed.out.compare(plain.out.size(), 7, "hashes "), 0) << hashed.out;

        nlohmann::json withHashes = json({"--json", "--hashes", image});
        ASSERT_TRUE(withHashes.contains("hashes"));
        withHashes.erase("hashes");
        EXPECT_EQ(withHashes, json({"--json", image})) << image;
    }
}

TEST_F(HashesCli, TheFileItsDisksAndItsCutFiles) {
    const nlohmann::json hashes = json({"--json", "--hashes", "series.d88"})["hashes"];
    EXPECT_TRUE(holdsHashes(hashes["file"], hashesOf(series, 0, series.size())));
    ASSERT_EQ(hashes["disks"].size(), 2u);
    EXPECT_TRUE(holdsHashes(hashes["disks"][0], hashesOf(series, 0, firstDisk)));
    EXPECT_TRUE(
        holdsHashes(hashes["disks"][1], hashesOf(series, firstDisk, series.size() - firstDisk)));
    EXPECT_EQ(hashes["disks"][1]["offset"], firstDisk);
    EXPECT_EQ(hashes["disks"][1]["short"], false);
    // The folder's files, from disk 0 (MUS1nn) and disk 1 (MUS2nn), as tolvcut writes them.
    const Files cut = (wholeDisk(1, 'A') + wholeDisk(1, 'B')).files;
    ASSERT_EQ(hashes["files"].size(), cut.size());
    for (const nlohmann::json& file : hashes["files"]) {
        const Bytes& bytes = cut.at(file["name"]);
        EXPECT_TRUE(holdsHashes(file, hashesOf(bytes, 0, bytes.size()))) << file;
        EXPECT_EQ(file["disk"], file["name"].get<std::string>().rfind("MUS2", 0) == 0 ? 1 : 0);
    }
}

// A disk whose size field runs past the file's end: what the file holds of
// it, said to be short.
TEST_F(HashesCli, ADiskCutShortIsHashedAsFarAsTheFileGoes) {
    const nlohmann::json disk = json({"--json", "--hashes", "short.d88"})["hashes"]["disks"][0];
    EXPECT_TRUE(holdsHashes(disk, hashesOf(cutShort, 0, cutShort.size())));
    EXPECT_EQ(disk["short"], true);
    EXPECT_EQ(disk["sizeField"], cutShort.size() + 5000);
    const std::string text = unixText(run({"--hashes", "short.d88"}).out);
    EXPECT_NE(text.find("(short: the size field says " + std::to_string(cutShort.size() + 5000) +
                        " bytes, the file holds " + std::to_string(cutShort.size()) + ")\n"),
              std::string::npos)
        << text;
}

// The sizes stand right-aligned in their column, so that each hash starts
// where the one above it does.
TEST_F(HashesCli, TheTextColumnsLineUp) {
    const std::string text = unixText(run({"--hashes", "series.d88"}).out);
    const std::size_t start = text.find("hashes (size, CRC-32, MD5, SHA-1):\n");
    ASSERT_NE(start, std::string::npos) << text;
    const std::vector<std::string> crcs = {
        hexOf(hashBytes(series.data(), series.size()).crc32),
        hexOf(hashBytes(series.data(), firstDisk).crc32),
        hexOf(hashBytes(series.data() + firstDisk, series.size() - firstDisk).crc32)};
    std::size_t lineStart = text.find('\n', start) + 1;
    std::size_t column = std::string::npos;
    for (const std::string& crc : crcs) {
        const std::size_t at = text.find(" " + crc + " ", lineStart);
        ASSERT_NE(at, std::string::npos) << text;
        if (column == std::string::npos) {
            column = at - lineStart;
        }
        EXPECT_EQ(at - lineStart, column) << text.substr(lineStart, 80);
        lineStart = text.find('\n', at) + 1;
    }
}

TEST_F(HashesCli, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--dat", "--json", "series.d88"},
        {"--dat", "--hashes", "series.d88"},
        {"--dat", "--disk", "0", "series.d88"},
        {"--hashes", "--compare", "series.d88", "short.d88"},
        {"--hashes", "--dump", "0:0:0", "series.d88"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments[1];
        EXPECT_EQ(result.out, "") << arguments[1];
    }
}

#ifdef TOLVCUT_HAVE_RAPIDXML

using XmlNode = rapidxml::xml_node<>;

std::vector<const XmlNode*> children(const XmlNode& node, const char* name) {
    std::vector<const XmlNode*> found;
    for (const XmlNode* child = node.first_node(name); child != nullptr;
         child = child->next_sibling(name)) {
        found.push_back(child);
    }
    return found;
}

std::string attribute(const XmlNode& node, const char* name) {
    const rapidxml::xml_attribute<>* found = node.first_attribute(name);
    return found == nullptr ? std::string("(none)")
                            : std::string(found->value(), found->value_size());
}

// The catalogue read back: the datafile's shape, a game for each file, a
// rom for the file, each disk and each cut file; a name with & < " and a
// byte that is not UTF-8 comes back with the byte as the text shows it (on Windows, whose
// names hold neither < nor ", one with &).
TEST_F(HashesCli, TheCatalogueReadsBackAsADatafile) {
    const bool windows = launcherName() == "wine";
    const std::string oddName = windows ? "a&b.d88" : "a&b<c\"d\xE9.d88";
    scratch.write(oddName, series);
    ToolRun result = run({"--dat", "short.d88", oddName});
    ASSERT_EQ(result.status, 2) << result.err;  // short.d88 is short
    const std::string text = unixText(result.out);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE datafile PUBLIC "
                         "\"-//Logiqx//DTD ROM Management Datafile//EN\" "
                         "\"http://www.logiqx.com/Dats/datafile.dtd\">\n",
                         0),
              0u)
        << text;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<rapidxml::parse_declaration_node | rapidxml::parse_doctype_node>(buffer.data());
    const XmlNode* datafile = document.first_node("datafile");
    ASSERT_NE(datafile, nullptr);
    const XmlNode* header = datafile->first_node("header");
    ASSERT_NE(header, nullptr);
    for (const char* field : {"name", "description", "version", "author"}) {
        EXPECT_EQ(children(*header, field).size(), 1u) << field;
    }
    const std::vector<const XmlNode*> games = children(*datafile, "game");
    ASSERT_EQ(games.size(), 2u);
    const std::string shown = windows ? "a&b.d88" : "a&b<c\"d\\xE9.d88";
    EXPECT_EQ(attribute(*games[0], "name"), "short");
    EXPECT_EQ(attribute(*games[1], "name"), shown.substr(0, shown.size() - 4));
    EXPECT_EQ(std::string(games[1]->first_node("description")->value()), shown);

    struct Rom {
        std::string name;
        nlohmann::json hashes;
    };
    std::vector<Rom> expected = {
        {shown, hashesOf(series, 0, series.size())},
        {shown + "#disk0", hashesOf(series, 0, firstDisk)},
        {shown + "#disk1", hashesOf(series, firstDisk, series.size() - firstDisk)}};
    const std::vector<const XmlNode*> roms = children(*games[1], "rom");
    ASSERT_GT(roms.size(), expected.size());
    for (std::size_t i = 0; i < roms.size(); ++i) {
        const XmlNode& rom = *roms[i];
        if (i < expected.size()) {
            EXPECT_EQ(attribute(rom, "name"), expected[i].name);
            EXPECT_EQ(attribute(rom, "size"),
                      std::to_string(expected[i].hashes["size"].get<std::size_t>()));
            EXPECT_EQ(attribute(rom, "crc"), expected[i].hashes["crc32"]);
            EXPECT_EQ(attribute(rom, "md5"), expected[i].hashes["md5"]);
            EXPECT_EQ(attribute(rom, "sha1"), expected[i].hashes["sha1"]);
        } else {
            EXPECT_EQ(attribute(rom, "name").rfind(shown + "/", 0), 0u) << attribute(rom, "name");
            for (const char* field : {"size", "crc", "md5", "sha1"}) {
                EXPECT_NE(attribute(rom, field), "(none)") << field;
            }
        }
    }
}

// The roms of each game, by name: their status attribute ("(none)" for a
// good dump).
std::vector<std::map<std::string, std::string>> romStatuses(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    std::vector<std::map<std::string, std::string>> games;
    for (const XmlNode* game : children(*document.first_node("datafile"), "game")) {
        games.emplace_back();
        for (const XmlNode* rom : children(*game, "rom")) {
            games.back()[attribute(*rom, "name")] = attribute(*rom, "status");
        }
        games.back()["(game)"] = attribute(*game, "name");
    }
    return games;
}

// A list of verified dumps passes no bad dump for a good one: the rom of a
// damaged or short disk, and the whole file's, say baddump, as does a cut
// file the disk's end cuts short, and standard error says why; a file that
// is no D88 image is left out, and said to be.
TEST_F(HashesCli, TheCatalogueTellsBadDumpsFromGoodOnes) {
    Bytes damaged = writeDisk(syntheticSeriesDisk(1, 'A'));
    DiskLayout diskB = syntheticSeriesDisk(1, 'B');
    diskB.tracks.begin()->second.front().status = 0xB0;  // a data CRC error
    append(damaged, writeDisk(diskB));
    scratch.write("damaged.d88", damaged);
    const std::string picture = "\x89PNG\r\n\x1a\n" + std::string(800, 'x');
    scratch.write("picture.d88", Bytes(picture.begin(), picture.end()));

    const struct {
        const char* image;
        int status;
        std::string err;
        std::vector<std::string> badRoms;  // of its game, if it has one
    } cases[] = {
        {"series.d88", 0, "", {}},
        {"damaged.d88",
         2,
         "d88info: damaged.d88: catalogued as a bad dump: disk 1 is damaged (sector-status)\n",
         {"damaged.d88", "damaged.d88#disk1"}},
        {"short.d88",
         2,
         "d88info: short.d88: catalogued as a bad dump: disk 0 is short (disk-past-end",
         {"short.d88", "short.d88#disk0", "short.d88/MUS103"}},
        {"picture.d88",
         2,
         "d88info: picture.d88: left out of the catalogue: this does not look like a D88 image\n",
         {}},
    };
    for (const auto& test : cases) {
        const ToolRun result = run({"--dat", test.image});
        EXPECT_EQ(result.status, test.status) << test.image << result.err;
        EXPECT_EQ(unixText(result.err).rfind(test.err, 0), 0u) << result.err;
        const auto games = romStatuses(unixText(result.out));
        if (std::string(test.image) == "picture.d88") {
            EXPECT_TRUE(games.empty());
            continue;
        }
        ASSERT_EQ(games.size(), 1u) << test.image;
        for (const auto& [name, status] : games[0]) {
            const bool bad =
                std::find(test.badRoms.begin(), test.badRoms.end(), name) != test.badRoms.end();
            if (name != "(game)") {
                EXPECT_EQ(status, bad ? "baddump" : "(none)") << test.image << " " << name;
            }
        }
    }
}

// A datafile's game names are unique: a second file of one name is told
// apart, as is the same file given twice. A name that is UTF-8 is written
// as it is, and --match finds a later dump of that name that differs.
TEST_F(HashesCli, TheCatalogueNamesEachGameOnceAndKeepsUtf8Names) {
    std::filesystem::create_directories(scratch.path() / "a");
    std::filesystem::create_directories(scratch.path() / "b");
    scratch.write("a/series.d88", series);
    scratch.write("b/series.d88", series);
    const ToolRun twice = run({"--dat", "a/series.d88", "b/series.d88", "a/series.d88"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    const auto games = romStatuses(unixText(twice.out));
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].at("(game)"), "series");
    EXPECT_EQ(games[1].at("(game)"), "series (2)");
    EXPECT_EQ(games[2].at("(game)"), "series (3)");

    const std::string name = "\xE3\x83\x88\xE3\x83\xAB.d88";  // two katakana
    scratch.write(name, series);
    const ToolRun utf8 = run({"--dat", name});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("<rom name=\"" + name + "\" size="), std::string::npos) << utf8.out;
    EXPECT_EQ(utf8.out.find("\\x"), std::string::npos) << utf8.out;
    scratch.write("mine.xml", Bytes(utf8.out.begin(), utf8.out.end()));

    Bytes later = series;
    later[later.size() - 1] ^= 0xFF;
    std::filesystem::create_directories(scratch.path() / "later");
    scratch.write("later/" + name, later);
    const ToolRun matched = run({"--match", "mine.xml", "later/" + name});
    EXPECT_NE(matched.out.find("differs from "), std::string::npos) << matched.out;
}

#endif

// The image a software list catalogues: its whole file (one trailing byte
// included) is the listed dump, its disk alone is not.
TEST_F(HashesCli, TheCataloguedRealImage) {
    const std::string image = SOURCE_DIR "/../shared/catalogued/mz2500-brown-unk6.d88";
    if (!std::filesystem::exists(image)) {
        GTEST_SKIP() << "no " << image;
    }
    const nlohmann::json hashes = json({"--json", "--hashes", image})["hashes"];
    EXPECT_EQ(hashes["file"]["size"], 697009);
    EXPECT_EQ(hashes["file"]["crc32"], "2457a9c9");
    EXPECT_EQ(hashes["file"]["sha1"], "ffb094354f44c691d2dc41cd93f7007ab33484c0");
    ASSERT_EQ(hashes["disks"].size(), 1u);
    EXPECT_EQ(hashes["disks"][0]["size"], 697008);
    EXPECT_NE(hashes["disks"][0]["sha1"], "ffb094354f44c691d2dc41cd93f7007ab33484c0");
}

}  // namespace
