// d88info on a terminal that shows UTF-8: Shift_JIS names and labels are also
// shown decoded beside their escapes. Redirected, and as JSON, the report
// stays ASCII.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pseudoterminal.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

namespace {

// "トルヴァ", a control byte and a byte that is no character of code page 932.
const char DiskName[] = "\x83\x67\x83\x8b\x83\x94\x83\x40\x01\xa0";
const char EscapedName[] = "\"\\x83g\\x83\\x8B\\x83\\x94\\x83@\\x01\\xA0\"";
const char DecodedName[] = " (\xe3\x83\x88\xe3\x83\xab\xe3\x83\xb4\xe3\x82\xa1)";

// A label of neither title: "トルヴァニク PC" in Shift_JIS, 15 bytes.
const char Label[] = "\x83\x67\x83\x8b\x83\x94\x83\x40\x83\x6a\x83\x4e PC";
const char EscapedLabel[] = "\"\\x83g\\x83\\x8B\\x83\\x94\\x83@\\x83j\\x83N PC\"";
const char DecodedLabel[] =
    " (\xe3\x83\x88\xe3\x83\xab\xe3\x83\xb4\xe3\x82\xa1\xe3\x83\x8b\xe3\x82\xaf PC)";

class D88infoTerminal : public testing::Test {
protected:
    void SetUp() override {
        if (launcherName() == "wine") {
            GTEST_SKIP() << "d88info.exe keeps its report ASCII on a console";
        }
        SectorRecord labelRecord;
        labelRecord.r = 16;
        labelRecord.data = labelSector(Label, 'A');
        DiskLayout disk;
        disk.name = DiskName;
        disk.tracks[0] = {labelRecord};
        scratch.write("image.d88", writeDisk(disk));
    }

    ToolRun redirected(const std::vector<std::string>& arguments) {
        RunSetup setup;
        setup.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
        return runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string(), setup);
    }

    std::string onTerminal(const std::vector<std::string>& arguments, const std::string& lang) {
        PseudoTerminal pty;
        RunSetup setup;
        pty.attach(setup, 1, lang);
        const ToolRun run =
            runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string(), setup);
        EXPECT_EQ(run.err, "");
        return screenText(pty.received());
    }

    ScratchDir scratch;
};

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `text` with `beside` put after the first `after` in it.
std::string insertedAfter(std::string text, const std::string& after, const std::string& beside) {
    const std::size_t at = text.find(after);
    EXPECT_NE(at, std::string::npos) << after << " is not in\n" << text;
    return at == std::string::npos ? text : text.insert(at + after.size(), beside);
}

// The label of a disk that is not the series' is shown with --sectors.
TEST_F(D88infoTerminal, Utf8TerminalShowsNameAndLabelDecoded) {
    const ToolRun bytes = redirected({"--sectors", "image.d88"});
    ASSERT_TRUE(isAscii(bytes.out)) << bytes.out;
    const std::string expected = insertedAfter(
        insertedAfter(bytes.out, "name           " + std::string(EscapedName), DecodedName),
        EscapedLabel, DecodedLabel);
    EXPECT_EQ(onTerminal({"--sectors", "image.d88"}, "C.UTF-8"), expected);
}

TEST_F(D88infoTerminal, StaysAsciiAsJsonAndOnAnAsciiTerminal) {
    const ToolRun text = redirected({"image.d88"});
    EXPECT_EQ(onTerminal({"image.d88"}, "C"), text.out);
    const ToolRun json = redirected({"--json", "image.d88"});
    ASSERT_TRUE(isAscii(json.out));
    EXPECT_EQ(onTerminal({"--json", "image.d88"}, "C.UTF-8"), json.out);
}

}  // namespace
