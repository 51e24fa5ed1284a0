// The catalogues of verified dumps: both forms read, every fault refused
// whole with its file and line, the matching of a file's hashes, and the
// real software lists of mame-data.

#include "inspection/dumpcatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "inspection/cataloguematch.h"
#include "inspection/xmlnesting.h"
#include "scratchdir.h"

using namespace d88info;

namespace {

// Drives DumpCatalogue and match() over small lists held in strings, then over installed lists
// where the system has them. The helpers build hashes, files and oversized or deeply nested XML.
// The two sample lists are shared by many tests, so their rom counts, line numbers and order are
// part of what those tests expect. A test first fills a catalogue through addListText() or
// addList(), where a returned value is an error and an empty one means success, then inspects
// lists() and roms() or hands the catalogue to match(). The tests at the end skip themselves when
// their lists or images are not installed.
const char* const kSoftwareList = R"(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="test_flop" description="Test disks">
	<software name="basic">
		<description>BASIC &amp; Tools</description>
		<part name="flop1" interface="floppy_5_25">
			<dataarea name="flop" size="348848">
				<rom name="basic.d88" size="348848" crc="bce87c72" sha1="5eb755901415e36d14399b7104bef83c91cbed78"/>
				<rom size="0x10" offset="0x10" loadflag="continue"/>
			</dataarea>
		</part>
		<part name="flop2" interface="floppy_5_25">
			<dataarea name="flop" size="16">
				<rom name="Second.D88" size="0x10" crc="0000ABCD" sha1="00112233445566778899AABBCCDDEEFF00112233" status="baddump"/>
			</dataarea>
		</part>
	</software>
	<software name="lost">
		<description>Never dumped</description>
		<part name="flop1" interface="floppy_5_25">
			<dataarea name="flop" size="16">
				<rom name="lost.d88" size="16" status="nodump"/>
			</dataarea>
		</part>
	</software>
	<software name="harddisk">
		<description>A hard disk</description>
		<part name="hdd" interface="scsi_hdd">
			<diskarea name="harddriv">
				<disk name="hd" sha1="ffb094354f44c691d2dc41cd93f7007ab33484c0"/>
			</diskarea>
		</part>
	</software>
</softwarelist>
)";

// Gives two entries, a <game> and a <machine>, with one rom each. The first rom has all three
// hashes and the second only a CRC-32, which the matching tests need to reach the CRC-32 rule.
// Loaded after kSoftwareList, these roms are numbers 2 and 3 of the catalogue.
const char* const kDatafile = R"(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
	<header>
		<name>My dumps</name>
		<description>My dumps</description>
		<version>1</version>
		<author>me</author>
	</header>
	<game name="game &quot;one&quot;">
		<description>Game One</description>
		<rom name="one.d88" size="100" crc="11111111" md5="0123456789abcdef0123456789abcdef" sha1="1111111111111111111111111111111111111111"/>
	</game>
	<machine name="crc only">
		<description>Only a CRC</description>
		<rom name="two.d88" size="200" crc="22222222"/>
		<disk name="cd" sha1="2222222222222222222222222222222222222222"/>
	</machine>
</datafile>
)";

// Takes two hex digits per byte, in either letter case: "5eb7..." starts with 0x5e, 0xb7. The text
// needs 40 digits; a shorter one makes substr() or stoul() throw or gives a wrong last byte, and
// digits past the 40th are ignored.
std::array<std::uint8_t, 20> sha1Of(const std::string& hex) {
    std::array<std::uint8_t, 20> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
    return bytes;
}

// Leaves the MD5 unset, so a match found with these hashes rests on size, SHA-1, CRC-32 or the
// file's name.
FileHashes hashesOf(std::uint64_t size, std::uint32_t crc32, const std::string& sha1) {
    FileHashes hashes;
    hashes.size = size;
    hashes.crc32 = crc32;
    hashes.sha1 = sha1Of(sha1);
    return hashes;
}

// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the caller goes on to resize or read the file.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `depth` elements, each inside the one before.
std::string nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        // The elements are never closed, so each tag adds one level and three bytes: in nested(3)
        // the tags start at 0, 3 and 6.
        text += "<a>";
    }
    return text;
}

// Reserves the full length first, since the caller asks for about a million pieces: "<a/>" taken
// 2^20 times is 4 MiB of text.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// With a limit of 3, the result is the byte offset of the tag that opens the fourth level, or
// nothing if no element goes that deep. The cases without a result hold markup that a plain count
// of "<" would mistake for depth.
TEST(XmlNesting, CountsTheElementsOpenAndNothingElse) {
    const struct {
        const char* what;
        std::string text;
        // In "four open", <r> starts at 0 and the three <a> at 3, 6 and 9, so the answer is 9. In
        // the quoted case the first two tags take 10 bytes each and <b> three, which puts <c> at
        // 23; taking the quoted "/>" for a tag's end would lose those levels.
        std::optional<std::size_t> deeperThanThree;
    } cases[] = {
        {"four open", "<r>" + nested(3), 9},
        {"three open", "<r>" + nested(2), std::nullopt},
        {"closed ones", "<r><a></a><a></a><a><b/></a></r>", std::nullopt},
        {"empty elements", "<r><a><b/><b /><c x='1'/></a></r>", std::nullopt},
        {"a comment", "<r><a><!-- <b><c><d> --></a></r>", std::nullopt},
        {"a CDATA section", "<r><a><![CDATA[<b><c><d>]]></a></r>", std::nullopt},
        {"a processing instruction", "<?xml version=\"1.0\"?><?p <b><c><d> ?><r/>", std::nullopt},
        {"a DOCTYPE with a subset", "<!DOCTYPE r [<!ENTITY e \"<b><c><d>\">]><r/>", std::nullopt},
        {"a quoted >", "<r x=\"/>\"><a y='/>'><b><c>", 23},
        {"a tag left open", "<r><a><b><c", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(elementDeeperThan(c.text, 3), c.deeperThanThree);
    }
}

// The sample mixes what must be kept with what must be passed over: a continuation <rom> with
// neither name nor hash, a nodump rom and a hard disk. An entry still counts when none of its roms
// is kept.
TEST(DumpCatalogue, ReadsTheSoftwareListsForm) {
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addListText("test_flop.xml", kSoftwareList));
    ASSERT_EQ(catalogue.lists().size(), 1u);
    EXPECT_EQ(catalogue.lists()[0].file, "test_flop.xml");
    // All three <software> elements count, though only "basic" contributes roms.
    EXPECT_EQ(catalogue.lists()[0].entries, 3u);
    // The nodump rom has no hash, the hard disk no <rom>: neither is kept.
    ASSERT_EQ(catalogue.lists()[0].roms, 2u);
    ASSERT_EQ(catalogue.roms().size(), 2u);

    const CatalogueRom& first = catalogue.roms()[0];
    EXPECT_EQ(first.entryName, "basic");
    EXPECT_EQ(first.description, "BASIC & Tools");
    EXPECT_EQ(first.romName, "basic.d88");
    // Lines count from 1 at the XML declaration, which must therefore stay the first thing in the
    // raw string; a line added above this <rom> changes the number.
    EXPECT_EQ(first.line, 8u);
    // The continuation <rom> that follows has a size of 0x10 of its own, which must not be added
    // to this one.
    EXPECT_EQ(first.hashes.size, 348848u);
    EXPECT_EQ(first.hashes.crc32, 0xbce87c72u);
    EXPECT_EQ(first.hashes.sha1, sha1Of("5eb755901415e36d14399b7104bef83c91cbed78"));
    EXPECT_TRUE(first.hasCrc32 && first.hasSha1);
    EXPECT_FALSE(first.hasMd5);
    EXPECT_EQ(first.status, "");

    const CatalogueRom& second = catalogue.roms()[1];
    EXPECT_EQ(second.entryName, "basic");
    EXPECT_EQ(second.romName, "Second.D88");
    // The list writes this size as "0x10", so hexadecimal sizes are read as well as decimal ones.
    EXPECT_EQ(second.hashes.size, 16u);
    // Written in capitals in the list, as are some digits of the SHA-1 below; letter case makes no
    // difference to the value.
    EXPECT_EQ(second.hashes.crc32, 0x0000abcdu);
    EXPECT_EQ(second.hashes.sha1, sha1Of("00112233445566778899aabbccddeeff00112233"));
    EXPECT_EQ(second.status, "baddump");
}

// Both <game> and <machine> open an entry. The <header> has a name and a description too but must
// not become one, and the <disk> gives no rom.
TEST(DumpCatalogue, ReadsTheDatafileForm) {
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addListText("mine.dat", kDatafile));
    EXPECT_EQ(catalogue.lists()[0].entries, 2u);
    ASSERT_EQ(catalogue.roms().size(), 2u);

    const CatalogueRom& one = catalogue.roms()[0];
    EXPECT_EQ(one.entryName, "game \"one\"");
    EXPECT_EQ(one.description, "Game One");
    EXPECT_TRUE(one.hasCrc32 && one.hasMd5 && one.hasSha1);
    const std::array<std::uint8_t, 16> md5{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                           0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    // Compared byte by byte in the order of the text, so the first two digits, "01", are the first
    // byte.
    EXPECT_EQ(one.hashes.md5, md5);

    const CatalogueRom& two = catalogue.roms()[1];
    EXPECT_EQ(two.entryName, "crc only");
    EXPECT_EQ(two.romName, "two.d88");
    EXPECT_TRUE(two.hasCrc32);
    EXPECT_FALSE(two.hasMd5 || two.hasSha1);
}

// Each case adds a good list before the faulty one, so that it shows both the error reported and
// that the catalogue is left as the good list made it.
TEST(DumpCatalogue, RefusesAFaultyListWholeWithItsFileAndLine) {
    const std::string rom = "<rom name=\"a.d88\" size=\"1\" crc=\"00000000\"/>";
    const auto inSoftware = [](const std::string& roms) {
        return "<softwarelist>\n<software name=\"s\">\n<part><dataarea>\n"
               "<rom name=\"good.d88\" size=\"1\" crc=\"00000001\"/>\n" +
               roms + "\n</dataarea></part>\n</software>\n</softwarelist>\n";
    };
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile [\n"
        " <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        "]>\n"
        "<datafile><game name=\"&lol3;\"><description>&lol3;</description></game></datafile>\n";
    // A line of 0 means that the fault belongs to no single line. The reason is only a part of the
    // expected text, so wording around it may change.
    const struct {
        const char* what;
        std::string text;
        std::size_t line;
        const char* reason;
    } cases[] = {
        {"plain text", "just some words\n", 1, "not XML: "},
        {"an empty file", "", 0, "holds no XML element"},
        {"an element left open", "<datafile>\n<game name=\"g\">\n</datafile>\n", 3, "not XML: "},
        {"a zero byte", std::string("<datafile>\n\0</datafile>", 23), 2, "zero byte"},
        {"no element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", 0, "holds no XML element"},
        {"another kind", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", 2,
         "root element is <html>"},
        {"an entity bomb", bomb, 2, "declares entities of its own"},
        {"a rom without a name", inSoftware("<rom size=\"1\" crc=\"00000000\"/>"), 5,
         "a <rom> with hashes but without a name"},
        {"a rom without a name and a size", inSoftware("<rom loadflag=\"continue\"/>"), 5,
         "a <rom> has no size"},
        {"elements nested too deep", "<datafile>\n" + nested(100000), 2, "nested deeper than 64"},
        {"a million empty elements, more nodes than the text's size allows",
         "<datafile>\n" + repeated("<a/>", std::size_t{1} << 20) + "</datafile>\n", 0,
         "would take more than 64 MiB to read"},
        {"a rom without a size", inSoftware("<rom name=\"a.d88\" crc=\"00000000\"/>"), 5,
         "no size"},
        {"a size with a letter", inSoftware("<rom name=\"a.d88\" size=\"1e3\" crc=\"00000000\"/>"),
         5, "no size"},
        {"a hex size without digits",
         inSoftware("<rom name=\"a.d88\" size=\"0x\" crc=\"00000000\"/>"), 5, "no size"},
        {"a hex size past 64 bits",
         inSoftware("<rom name=\"a.d88\" size=\"0x10000000000000000\" crc=\"00000000\"/>"), 5,
         "no size"},
        {"a negative size", inSoftware("<rom name=\"a.d88\" size=\"-1\" crc=\"00000000\"/>"), 5,
         "no size"},
        {"a size past 64 bits",
         inSoftware("<rom name=\"a.d88\" size=\"18446744073709551616\" crc=\"00000000\"/>"), 5,
         "no size"},
        {"a short crc", inSoftware("<rom name=\"a.d88\" size=\"1\" crc=\"1234567\"/>"), 5,
         "crc that is not 8 hex"},
        {"a crc not hex", inSoftware("<rom name=\"a.d88\" size=\"1\" crc=\"1234567g\"/>"), 5,
         "crc that is not 8"},
        {"an empty crc", inSoftware("<rom name=\"a.d88\" size=\"1\" crc=\"\"/>"), 5,
         "crc that is not 8"},
        {"a long md5",
         inSoftware("<rom name=\"a.d88\" size=\"1\" md5=\"" + std::string(33, 'a') + "\"/>"), 5,
         "md5 that is not 32 hex"},
        {"a short sha1",
         inSoftware("<rom name=\"a.d88\" size=\"1\" sha1=\"" + std::string(39, 'a') + "\"/>"), 5,
         "sha1 that is not 40 hex"},
        {"a fault after good roms", inSoftware(rom + "\n" + rom + "\n<rom name=\"b\" size=\"x\"/>"),
         7, "the <rom> \"b\" has no size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DumpCatalogue catalogue;
        // Adds two roms that must survive the refusal of the list after it.
        ASSERT_FALSE(catalogue.addListText("good.xml", kDatafile));
        const auto error = catalogue.addListText("bad.xml", c.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->file, "bad.xml");
        EXPECT_EQ(error->line, c.line);
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
        EXPECT_EQ(error->message().rfind(
                      c.line == 0 ? "bad.xml: " : "bad.xml:" + std::to_string(c.line) + ": ", 0),
                  0u)
            << error->message();
        // Nothing of the faulty list is kept.
        EXPECT_EQ(catalogue.lists().size(), 1u);
        EXPECT_EQ(catalogue.roms().size(), 2u);
        // The lookup by name is checked apart from roms(): a good rom read before the fault must
        // not be found there either.
        EXPECT_TRUE(catalogue.romsNamed("good.d88").empty());
    }
}

TEST(DumpCatalogue, ExpandsOnlyXmlsOwnEntities) {
    // An entity that nothing declares stays as it is written; XML's five and
    // the character references are expanded.
    DumpCatalogue catalogue;
    // The references give "A" for &#65;, "B" for &#x42; and the three UTF-8 bytes e3 81 82 for
    // &#x3042;. The undeclared &lol9; is no error, unlike an entity that the list declares itself.
    ASSERT_FALSE(catalogue.addListText(
        "entities.xml",
        "<datafile><game name=\"&lol9;\"><description>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x3042;"
        "</description><rom name=\"a\" size=\"1\" crc=\"00000000\"/></game></datafile>"));
    ASSERT_EQ(catalogue.roms().size(), 1u);
    EXPECT_EQ(catalogue.roms()[0].entryName, "&lol9;");
    EXPECT_EQ(catalogue.roms()[0].description, "<>&'\"AB\xe3\x81\x82");
}

TEST(DumpCatalogue, RefusesAListLargerThanTheLimitUnread) {
    ScratchDir scratch;
    const auto path = scratch.path() / "huge.xml";
    writeText(path, "<datafile>");
    // Growing the file by its size alone makes it one byte too long without writing 64 MiB. The
    // added bytes read as zeros, so a reader that went into the content would meet a different
    // fault from the one expected below.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kLargestCatalogue) + 1);
    DumpCatalogue catalogue;
    const auto error = catalogue.addList(path.string());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              path.string() + ": larger than 64 MiB, the most a list of dumps is read at");
}

TEST(DumpCatalogue, SaysWhyAListCannotBeOpened) {
    ScratchDir scratch;
    DumpCatalogue catalogue;
    const auto error = catalogue.addList(scratch.file("absent.xml"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, scratch.file("absent.xml"));
    EXPECT_EQ(error->line, 0u);
    EXPECT_NE(error->reason.find("cannot read"), std::string::npos) << error->reason;
}

// The files are written in the order b, a, because a directory's own order is unspecified and the
// catalogue has to sort them. "a.XML" shows that the extension's letter case is ignored, and
// "sub.xml" that a folder is not taken for a list.
TEST(DumpCatalogue, ReadsEveryXmlOfAFolderInTheOrderOfTheirNames) {
    ScratchDir scratch;
    writeText(scratch.path() / "b.xml", kDatafile);
    writeText(scratch.path() / "a.XML", kSoftwareList);
    writeText(scratch.path() / "notes.txt", "not a list");
    std::filesystem::create_directory(scratch.path() / "sub.xml");
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addList(scratch.path().string()));
    ASSERT_EQ(catalogue.lists().size(), 2u);
    EXPECT_EQ(catalogue.lists()[0].file, scratch.file("a.XML"));
    EXPECT_EQ(catalogue.lists()[1].file, scratch.file("b.xml"));
    ASSERT_EQ(catalogue.roms().size(), 4u);
    // a.XML gives roms 0 and 1 and b.xml gives 2 and 3, so the last rom must lead back to b.xml.
    EXPECT_EQ(catalogue.listFile(catalogue.roms()[3]), scratch.file("b.xml"));

    // One faulty list in the folder: none of its lists is kept.
    writeText(scratch.path() / "c.xml", "<datafile>");
    // This adds the same folder a second time. a.XML and b.xml are read without fault before c.xml
    // fails, so keeping them would make four lists and eight roms; the counts below must stay at
    // two and four.
    const auto error = catalogue.addList(scratch.path().string());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, scratch.file("c.xml"));
    EXPECT_EQ(catalogue.lists().size(), 2u);
    EXPECT_EQ(catalogue.roms().size(), 4u);
}

// A ROM manager's list is often named .dat, and a folder with no list in it
// is a mistake to be told, not a catalogue that knows nothing.
TEST(DumpCatalogue, ReadsTheDatFilesOfAFolderAndRefusesAFolderWithNoList) {
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.path() / "lists");
    writeText(scratch.path() / "lists" / "notes.txt", "not a list");
    DumpCatalogue catalogue;
    const auto error = catalogue.addList(scratch.file("lists"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              scratch.file("lists") + ": a folder with no list in it (no *.xml or *.dat file)");

    writeText(scratch.path() / "lists" / "mine.DAT", kDatafile);
    ASSERT_FALSE(catalogue.addList(scratch.file("lists")));
    ASSERT_EQ(catalogue.lists().size(), 1u);
    EXPECT_EQ(catalogue.lists()[0].file, (scratch.path() / "lists" / "mine.DAT").string());
    EXPECT_TRUE(catalogue.listsWithoutEntries(0).empty());

    writeText(scratch.path() / "none.xml", "<datafile></datafile>");
    // A well-formed list with no entry in it is accepted. It shows only through
    // listsWithoutEntries(), which names this file and leaves out mine.DAT with its two entries.
    ASSERT_FALSE(catalogue.addList(scratch.file("none.xml")));
    EXPECT_EQ(catalogue.listsWithoutEntries(0), std::vector<std::string>{scratch.file("none.xml")});
}

// Size has to agree in each match. SHA-1 then decides where the rom has one, and CRC-32 counts
// only for a rom without it. A rom of the same size whose name fits but whose hashes do not is
// reported as differing; the name is the last part of the path, in any letter case.
TEST(CatalogueMatch, FindsTheSameDumpAndTheOnesThatDiffer) {
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addListText("test_flop.xml", kSoftwareList));
    ASSERT_FALSE(catalogue.addListText("mine.dat", kDatafile));
    // The expected numbers index this sequence: 0 is basic.d88, 1 Second.D88, 2 one.d88 and 3
    // two.d88. It is taken after both lists are in, and no list is added while the matches are
    // compared with it.
    const auto& roms = catalogue.roms();
    const std::string basicSha1 = "5eb755901415e36d14399b7104bef83c91cbed78";
    const std::string otherSha1 = "9999999999999999999999999999999999999999";

    // An empty expectation means no match at all. In the case of another rom's name, the file has
    // the bytes of one.d88 and the name two.d88; rom 3 is not reported as differing, because its
    // size is 200 and the file's is 100.
    const struct {
        const char* what;
        FileHashes hashes;
        std::string fileName;
        std::vector<std::pair<std::size_t, MatchKind>> expected;
    } cases[] = {
        {"the same size and SHA-1",
         hashesOf(348848, 0, basicSha1),
         "any.d88",
         {{0, MatchKind::same}}},
        {"a SHA-1 of another size", hashesOf(348847, 0xbce87c72, basicSha1), "any.d88", {}},
        {"a CRC-32 where the rom has a SHA-1",
         hashesOf(348848, 0xbce87c72, otherSha1),
         "any.d88",
         {}},
        {"the CRC-32 of a rom without SHA-1",
         hashesOf(200, 0x22222222, otherSha1),
         "x.d88",
         {{3, MatchKind::same}}},
        {"that CRC-32 at another size", hashesOf(201, 0x22222222, otherSha1), "x.d88", {}},
        {"the name and size with other bytes",
         hashesOf(348848, 1, otherSha1),
         "/some/where/basic.d88",
         {{0, MatchKind::differs}}},
        {"the name in other letter case",
         hashesOf(16, 1, otherSha1),
         "second.d88",
         {{1, MatchKind::differs}}},
        {"the name at another size", hashesOf(17, 1, otherSha1), "second.d88", {}},
        {"the name and the hashes",
         hashesOf(348848, 0, basicSha1),
         "basic.d88",
         {{0, MatchKind::same}}},
        {"the same bytes under another rom's name",
         hashesOf(100, 0, "1111111111111111111111111111111111111111"),
         "two.d88",
         {{2, MatchKind::same}}},
        {"nothing known", hashesOf(348848, 1, otherSha1), "unknown.d88", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto matches = match(catalogue, c.hashes, c.fileName);
        ASSERT_EQ(matches.size(), c.expected.size());
        for (std::size_t i = 0; i < matches.size(); ++i) {
            // Compares addresses, not contents: a match points into the catalogue's own roms, so
            // the catalogue must outlive it.
            EXPECT_EQ(matches[i].rom, &roms[c.expected[i].first]);
            EXPECT_EQ(matches[i].kind, c.expected[i].second);
        }
    }
}

// The same text added under two file names is kept twice, not merged. Each match can then name its
// own list, in the order in which the lists were added.
TEST(CatalogueMatch, GivesEveryRomOfTheSameDumpInTheCataloguesOrder) {
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addListText("mine.dat", kDatafile));
    ASSERT_FALSE(catalogue.addListText("again.dat", kDatafile));
    const auto matches = match(catalogue, hashesOf(100, 0, std::string(40, '1')), "one.d88");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(catalogue.listFile(*matches[0].rom), "mine.dat");
    EXPECT_EQ(catalogue.listFile(*matches[1].rom), "again.dat");
}

// mame-data's software lists, where the system has them.
const std::filesystem::path kSoftwareLists = "/usr/share/games/mame/hash";

TEST(RealCatalogues, ReadsEveryFloppyListOfMameData) {
    if (!std::filesystem::is_directory(kSoftwareLists)) {
        GTEST_SKIP() << "no software lists at " << kSoftwareLists;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSoftwareLists)) {
        const std::string name = entry.path().filename().string();
        // Picks lists with "_flop" anywhere in the name, or with "pc88" at its very start, which
        // is what rfind() with position 0 tests.
        if (entry.path().extension() == ".xml" &&
            (name.find("_flop") != std::string::npos || name.rfind("pc88", 0) == 0)) {
            files.push_back(entry.path().string());
        }
    }
    ASSERT_FALSE(files.empty());
    DumpCatalogue catalogue;
    for (const std::string& file : files) {
        const auto error = catalogue.addList(file);
        // An expectation that does not stop the test, so one run tells of each list that fails.
        // The message is built only on failure, when there is an error to take it from; an empty
        // result is never dereferenced.
        EXPECT_FALSE(error) << error->message();
    }
    EXPECT_EQ(catalogue.lists().size(), files.size());
    for (const CatalogueList& list : catalogue.lists()) {
        EXPECT_GT(list.entries, 0u) << list.file;
        if (list.file == (kSoftwareLists / "pc8801_flop.xml").string()) {
            // 2,643 lines open a <software>; one of them lies in a comment
            // (an entry taken out, "INVALID D88 Image!"), with 4 of the
            // 5,176 <rom>s.
            EXPECT_EQ(list.entries, 2642u);
            EXPECT_EQ(list.roms, 5172u);
        }
    }
}

// Here addList() gets the folder itself, so the lists that are not of floppies must also be read
// without fault: a single faulty one would refuse the whole folder.
TEST(RealCatalogues, ReadsTheWholeFolderOfMameData) {
    if (!std::filesystem::is_directory(kSoftwareLists)) {
        GTEST_SKIP() << "no software lists at " << kSoftwareLists;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSoftwareLists)) {
        // Counts only names that end in ".xml" in small letters. The comparison below thus relies
        // on the folder holding no .dat file, which addList() would read as well.
        if (entry.path().extension() == ".xml") {
            ++files;
        }
    }
    DumpCatalogue catalogue;
    const auto error = catalogue.addList(kSoftwareLists.string());
    ASSERT_FALSE(error) << error->message();
    EXPECT_EQ(catalogue.lists().size(), files);
}

// The file name given, "my copy.d88", is not the rom's, so the match can come only from the size
// and the hashes.
TEST(RealCatalogues, FindsAKnownDumpByItsSha1) {
    const auto list = kSoftwareLists / "pc8801_flop.xml";
    if (!std::filesystem::exists(list)) {
        GTEST_SKIP() << "no " << list;
    }
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addList(list.string()));
    const auto matches =
        match(catalogue, hashesOf(348848, 0xbce87c72, "5eb755901415e36d14399b7104bef83c91cbed78"),
              "my copy.d88");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].kind, MatchKind::same);
    EXPECT_EQ(matches[0].rom->entryName, "n88basfe");
    EXPECT_EQ(matches[0].rom->description, "N88-BASIC FE (v2.3)");
    EXPECT_EQ(matches[0].rom->romName, "n88-basic fe.d88");
    EXPECT_EQ(matches[0].rom->hashes.crc32, 0xbce87c72u);
}

// The image is one byte longer than the disk in it, and the catalogue knows the file with that
// byte. Hashing only the disk would therefore miss the entry, which the two halves of this test
// show side by side.
TEST(RealCatalogues, KnowsTheCataloguedImageWholeAndNotItsDiskAlone) {
    const auto list = kSoftwareLists / "mz2500.xml";
    const std::filesystem::path image = CATALOGUED_DIR "/mz2500-brown-unk6.d88";
    if (!std::filesystem::exists(list) || !std::filesystem::exists(image)) {
        GTEST_SKIP() << "no " << list << " or no " << image;
    }
    // The whole file's hashes, as its SOURCES.md gives them; the file is
    // one byte longer than its disk.
    ASSERT_EQ(std::filesystem::file_size(image), 697009u);
    const FileHashes whole =
        hashesOf(697009, 0x2457a9c9, "ffb094354f44c691d2dc41cd93f7007ab33484c0");
    DumpCatalogue catalogue;
    ASSERT_FALSE(catalogue.addList(list.string()));
    const auto matches = match(catalogue, whole, image.string());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].kind, MatchKind::same);
    EXPECT_EQ(matches[0].rom->entryName, "unk6");
    EXPECT_EQ(matches[0].rom->romName, "unk6.d88");

    // The disk alone, its first 697,008 bytes (hashed once by hand:
    // head -c 697008 | sha1sum), is no dump that the list knows.
    const FileHashes disk =
        hashesOf(697008, 0xec601fd5, "6673e82c8501ab75273202647e701fb1dafb2be8");
    // Size and SHA-1 both differ from the rom's, and the image's file name is not "unk6.d88", so
    // there is not even a match that differs.
    EXPECT_TRUE(match(catalogue, disk, image.string()).empty());
}

}  // namespace
