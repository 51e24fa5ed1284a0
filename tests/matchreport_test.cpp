// What the text and JSON reports say of a file checked against the
// catalogues: a line or an object for each rom it matches, and for none.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "d88info/matchjson.h"
#include "d88info/matchtext.h"

using namespace d88info;

namespace {

// The two roms differ in size, so each test below can aim at one of them. The first gives a CRC-32
// and a SHA-1 and no status, the second a CRC-32 alone and a status. The description's entities
// test the escaping of a quote and of a character outside ASCII.
const char* const kList = R"(<softwarelist name="test_flop">
	<software name="game">
		<description>Game &quot;One&quot; &#x3042;</description>
		<part name="flop1"><dataarea name="flop" size="100">
			<rom name="game.d88" size="100" crc="0a0b0c0d" sha1="00112233445566778899aabbccddeeff00112233"/>
		</dataarea></part>
		<part name="flop2"><dataarea name="flop" size="200">
			<rom name="other.d88" size="200" crc="11111111" status="baddump"/>
		</dataarea></part>
	</software>
</softwarelist>
)";

struct Checked {
    DumpCatalogue catalogue;
    std::vector<CatalogueMatch> matches;
};

// The catalogue of kList and what it says of a file of `size`, whose
// CRC-32 is `crc32` (the SHA-1 is game.d88's where `sameSha1`), named `name`.
void check(Checked& checked, std::uint64_t size, std::uint32_t crc32, bool sameSha1,
           const std::string& name) {
    // A failed ASSERT returns from this function alone and needs it to be void, so the result goes
    // out through the reference.
    ASSERT_FALSE(checked.catalogue.addListText("lists/test_flop.xml", kList));
    FileHashes hashes;
    hashes.size = size;
    hashes.crc32 = crc32;
    if (sameSha1) {
        hashes.sha1 = checked.catalogue.roms()[0].hashes.sha1;
    }
    checked.matches = match(checked.catalogue, hashes, name);
}

nlohmann::json matchesJson(const Checked& checked) {
    std::string document;
    // The bytes come with a length, and each piece is appended, so the document is whole however
    // many calls deliver it.
    const JsonSink sink = [&](const char* bytes, std::size_t size) {
        document.append(bytes, size);
    };
    JsonWriter json(sink);
    writeMatches(json, checked.catalogue, checked.matches);
    json.pass(true);
    return nlohmann::json::parse(document);
}

TEST(MatchReport, SaysWhichRomAFileIs) {
    Checked checked;
    // Neither the CRC-32 of 0 nor the name is game.d88's: the SHA-1 with the size of 100 makes the
    // match.
    check(checked, 100, 0, true, "mine.d88");
    EXPECT_EQ(renderMatchLines(checked.catalogue, checked.matches),
              "  catalogue      same as game.d88 of game \"Game \\x22One\\x22 \\xE3\\x81\\x82\" in "
              "lists/test_flop.xml\n");
    // The doubled backslash is JSON's own escape, so the parsed description holds the same \x22 as
    // the text line. The crc32 is the list's, not the 0 checked, and what the list leaves out is
    // null.
    const nlohmann::json expected = nlohmann::json::parse(R"([{
        "match": "same", "list": "lists/test_flop.xml", "entry": "game",
        "description": "Game \\x22One\\x22 \\xE3\\x81\\x82", "rom": "game.d88", "status": null,
        "size": 100, "crc32": "0a0b0c0d", "md5": null,
        "sha1": "00112233445566778899aabbccddeeff00112233"}])");
    EXPECT_EQ(matchesJson(checked), expected);
}

TEST(MatchReport, SaysWhichRomAFileDiffersFrom) {
    Checked checked;
    // The name matches other.d88 although it has a folder before it and is in capitals; the size
    // of 200 agrees and the CRC-32 does not.
    check(checked, 200, 0x22222222, false, "dumps/OTHER.D88");
    EXPECT_EQ(
        renderMatchLines(checked.catalogue, checked.matches),
        "  catalogue      differs from other.d88 of game \"Game \\x22One\\x22 \\xE3\\x81\\x82\" "
        "in lists/test_flop.xml (listed as baddump): its name and size, other bytes "
        "(another dump, or a damaged one)\n");
    const nlohmann::json json = matchesJson(checked);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["match"], "differs");
    EXPECT_EQ(json[0]["rom"], "other.d88");
    EXPECT_EQ(json[0]["status"], "baddump");
    EXPECT_EQ(json[0]["crc32"], "11111111");
    EXPECT_TRUE(json[0]["sha1"].is_null());
}

TEST(MatchReport, SaysWhenNoListKnowsTheFile) {
    Checked checked;
    // The size is game.d88's, but a size alone, with another name and CRC-32, is no match.
    check(checked, 100, 0, false, "mine.d88");
    EXPECT_EQ(renderMatchLines(checked.catalogue, checked.matches),
              "  catalogue      in none of the lists\n");
    EXPECT_EQ(matchesJson(checked), nlohmann::json::array());
}

}  // namespace
