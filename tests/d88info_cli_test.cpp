// d88info end to end: options, several files, files that cannot be read,
// exit statuses, and the JSON it prints read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "image/d88layout.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

// The program is built as this test is: with AddressSanitizer (g++ says so
// by a macro, clang++ by a feature) or without.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

std::string d88infoPath() {
    const char* program = std::getenv("D88INFO_PROGRAM");
    return program != nullptr && *program != '\0' ? program : D88INFO_PROGRAM;
}

// The program's text with the line ends of its platform made "\n".
std::string unixText(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(unixText(text));
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

class D88infoCli : public testing::Test {
protected:
    void SetUp() override {
        Bytes sample;
        for (int title = 1; title <= 2; ++title) {
            for (char letter : {'A', 'B', 'C', 'U'}) {
                append(sample, writeDisk(syntheticSeriesDisk(title, letter)));
            }
        }
        scratch.write("sample.d88", sample);
        Bytes truncated = writeDisk(syntheticSeriesDisk(2, 'B'));
        truncated.resize(truncated.size() - 4096);  // MUS210 is cut short
        scratch.write("truncated.d88", truncated);
        DiskLayout named;
        named.name = "\x83\x67\x83\x8b";  // a name in Shift_JIS
        named.tracks[0] = formattedTrack(0, 16, 1, [](int) { return Bytes(256, 0); });
        named.tracks[0][3].deletedMark = 0x10;  // info only
        scratch.write("named.d88", writeDisk(named));
    }

    ToolRun run(const std::vector<std::string>& arguments) {
        return runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string());
    }

    ScratchDir scratch;
};

TEST_F(D88infoCli, ReportsOnACleanImageAndExitsZero) {
    const ToolRun result = run({"sample.d88"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string out = unixText(result.out);
    EXPECT_EQ(out.rfind("sample.d88: 131712 bytes, 8 disks\n", 0), 0u) << out;
    EXPECT_NE(out.find("  tolvcut        title 2, game disk B: cuts 11 files\n"),
              std::string::npos);
    EXPECT_NE(out.find("\nproblems: none\n"), std::string::npos);
    EXPECT_EQ(out.find("  slot "), std::string::npos) << "tracks only with --tracks";
    EXPECT_EQ(result.out, expectedText(out)) << "text lines end as the platform's do";
}

TEST_F(D88infoCli, ExitStatusFollowsTheWorstProblem) {
    EXPECT_EQ(run({"named.d88"}).status, 0) << "info only";
    const ToolRun damaged = run({"truncated.d88"});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(unixText(damaged.out).find("error    disk-past-end"), std::string::npos);
    EXPECT_NE(unixText(damaged.out).find("warning  cut-short"), std::string::npos);
}

TEST_F(D88infoCli, SeveralFilesAndOneThatIsMissing) {
    const ToolRun result = run({"sample.d88", "missing.d88", "truncated.d88"});
    EXPECT_EQ(result.status, 1) << "a file that cannot be read outweighs problems";
    EXPECT_EQ(unixText(result.err).rfind("d88info: missing.d88: cannot read: ", 0), 0u)
        << result.err;
    const std::string out = unixText(result.out);
    const std::size_t first = out.find("sample.d88: ");
    const std::size_t second = out.find("\n\ntruncated.d88: ");
    EXPECT_EQ(first, 0u);
    EXPECT_NE(second, std::string::npos) << "both files reported, a blank line apart";

    EXPECT_EQ(run({"sample.d88", "truncated.d88"}).status, 2);
    std::filesystem::create_directory(scratch.file("folder.d88"));
    EXPECT_EQ(run({"folder.d88", "sample.d88"}).status, 1);
}

TEST_F(D88infoCli, OneDiskOnly) {
    const ToolRun result = run({"--disk", "5", "--tracks", "sample.d88"});
    EXPECT_EQ(result.status, 0);
    const std::string out = unixText(result.out);
    EXPECT_NE(out.find("sample.d88: 131712 bytes, 8 disks\n\ndisk 5 at offset "), std::string::npos)
        << out;
    EXPECT_EQ(out.find("disk 4 "), std::string::npos);
    EXPECT_NE(out.find("    slot  disk offset"), std::string::npos);

    // The problems of other disks do not count.
    Bytes mixed = writeDisk(syntheticSeriesDisk(1, 'C'));
    Bytes damaged = writeDisk(syntheticSeriesDisk(1, 'U'));
    damaged[d88::DiskHeaderSize + 8] = 0xB0;  // the status of its first record
    append(mixed, damaged);
    scratch.write("mixed.d88", mixed);
    EXPECT_EQ(run({"--disk", "0", "mixed.d88"}).status, 0);
    EXPECT_EQ(run({"--disk", "1", "mixed.d88"}).status, 2);

    const ToolRun beyond = run({"--disk", "8", "sample.d88"});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(unixText(beyond.err), "d88info: sample.d88: no disk 8 (the file holds 8)\n");
}

TEST_F(D88infoCli, UsageErrorsHelpAndVersion) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {"--disk", "-1", "sample.d88"},
                                                      {"--disk", "x", "sample.d88"},
                                                      {"--frobnicate", "sample.d88"},
                                                      {"--disk"}}) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--disk", "--tracks", "--sectors", "--json", "--version", "IMAGE"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(unixText(version.out), "d88info " D88INFO_VERSION "\n");
}

TEST_F(D88infoCli, JsonOneDocumentALine) {
    const ToolRun result = run({"--json", "--sectors", "sample.d88", "missing.d88", "named.d88"});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> documents = lines(result.out);
    ASSERT_EQ(documents.size(), 2u);
    const nlohmann::json sample = nlohmann::json::parse(documents[0]);
    const nlohmann::json named = nlohmann::json::parse(documents[1]);
    EXPECT_EQ(sample["file"], "sample.d88");
    EXPECT_EQ(sample["disks"].size(), 8u);
    EXPECT_EQ(sample["disks"][5]["tolvcut"]["files"].size(), 11u);
    EXPECT_EQ(sample["disks"][0]["tracks"][0]["sectors"].size(), 16u);
    EXPECT_EQ(named["file"], "named.d88");
    EXPECT_EQ(named["disks"][0]["name"], "\\x83g\\x83\\x8B");
    EXPECT_EQ(named["warnings"][0]["code"], "deleted-data");
    EXPECT_EQ(named["warnings"][0]["severity"], "info");

    const ToolRun one = run({"--json", "--disk", "1", "truncated.d88"});
    EXPECT_EQ(one.status, 1) << "truncated.d88 holds one disk";
    const ToolRun damaged = run({"--json", "truncated.d88"});
    EXPECT_EQ(damaged.status, 2);
    const nlohmann::json document = nlohmann::json::parse(damaged.out);
    EXPECT_TRUE(document["disks"][0]["tracks"][0]["sectors"].is_null());
    EXPECT_EQ(document["counts"]["error"], 2) << "the disk and its last record run past the end";
}

// A report that cannot be written is an error, said on standard error, and
// not a clean run: `d88info --json x.d88 > report.json` on a full disk must
// not exit 0 with the JSON cut short.
TEST_F(D88infoCli, StandardOutputThatFails) {
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const std::string prefix = "d88info: cannot write standard output: ";
    struct Case {
        const char* what;
        RunSetup setup;
        std::vector<std::string> arguments;
        std::string reason;  // "" where the platforms word it differently
    };
    RunSetup onFull;
    onFull.standardOutput = full;
    RunSetup closed;
    closed.outputClosed = true;
    const std::vector<Case> cases = {
        {"text on a full device", onFull, {"sample.d88"}, "No space left on device"},
        {"JSON on a full device",
         onFull,
         {"--json", "--sectors", "sample.d88"},
         "No space left on device"},
        {"a short report on a full device",
         onFull,
         {"--disk", "2", "sample.d88"},
         "No space left on device"},
        {"standard output closed", closed, {"--json", "sample.d88"}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun result =
            runProgram(d88infoPath(), d88infoPath(), c.arguments, scratch.path().string(), c.setup);
        EXPECT_EQ(result.status, 1) << c.what;
        const std::string err = unixText(result.err);
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << c.what << ": one line: " << err;
        if (!c.reason.empty()) {
            EXPECT_EQ(err, prefix + c.reason + "\n") << c.what;
        }
    }
    ::close(full);
}

// A file that is not mapped is read into memory; /dev/zero never ends, and
// under a limit on the address space the memory runs out long before the
// reader's limit on the size. That is a file that cannot be read, not an
// abort, and the next file is still reported.
TEST_F(D88infoCli, ReadingRunsOutOfMemory) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any such limit";
#endif
    if (!launcherName().empty()) {
        GTEST_SKIP() << "the limit is the program's own, not its launcher's";
    }
    RunSetup limited;
    limited.inChild = [] {
        const rlimit space{256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &space);
    };
    const ToolRun result = runProgram(d88infoPath(), d88infoPath(), {"/dev/zero", "sample.d88"},
                                      scratch.path().string(), limited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(unixText(result.err), "d88info: /dev/zero: cannot read: Cannot allocate memory\n");
    EXPECT_EQ(unixText(result.out).rfind("sample.d88: 131712 bytes, 8 disks\n", 0), 0u)
        << result.out;
}

TEST_F(D88infoCli, PrintsOnlyAscii) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--sectors", "named.d88"},
          {"--json", "--sectors", "named.d88"}}) {
        const ToolRun result = run(arguments);
        EXPECT_TRUE(std::all_of(result.out.begin(), result.out.end(), [](char ch) {
            return (ch >= 0x20 && ch < 0x7F) || ch == '\n' || ch == '\r';
        })) << result.out;
    }
}

// --dump: one record of one image; --raw its data bytes alone, as stored
// (the label sector: record 15 of slot 0, 16 bytes after its header).
TEST_F(D88infoCli, DumpsOneRecord) {
    const Bytes image = readFile(scratch.path() / "sample.d88");
    const std::size_t label = d88::DiskHeaderSize + 15 * (16 + 256) + 16;
    const ToolRun raw = run({"--dump", "0:0:15", "--raw", "sample.d88"});
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(Bytes(raw.out.begin(), raw.out.end()),
              Bytes(image.begin() + static_cast<std::ptrdiff_t>(label),
                    image.begin() + static_cast<std::ptrdiff_t>(label + 256)));
    const ToolRun shown = run({"--dump", "0:0:15", "sample.d88"});
    EXPECT_EQ(shown.status, 0);
    const std::vector<std::string> shownLines = lines(shown.out);
    ASSERT_GE(shownLines.size(), 5u);
    EXPECT_EQ(shownLines[1], "  C 0  H 0  R 16  N 1  count 16");
    EXPECT_EQ(shownLines.back(), "00000100");

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--dump", "0:0:16", "sample.d88"},
          {"--dump", "0:0", "sample.d88"},
          {"--dump", "0:0:1", "sample.d88", "sample.d88"},
          {"--raw", "sample.d88"}}) {
        const ToolRun failed = run(arguments);
        EXPECT_EQ(failed.status, 1) << arguments[1];
        EXPECT_TRUE(failed.out.empty());
        EXPECT_FALSE(failed.err.empty());
    }
}

}  // namespace
