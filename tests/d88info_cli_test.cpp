// d88info end to end: options, several files, files that cannot be read,
// exit statuses, and the JSON it prints read back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(unixText(text));
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// Another process that feeds a pipe, as `cat x.d88 | d88info /dev/stdin`
// or `yes | d88info /dev/stdin` would: the bytes once, or without end.
class Feeder {
public:
    Feeder() = default;
    ~Feeder() { stop(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // Returns the end of a new pipe to read from, which stop() closes.
    int start(const Bytes& bytes, bool forever = false) {
        int ends[2];
        if (::pipe(ends) != 0) {
            return -1;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ends[0]);
            feed(ends[1], bytes, forever);
        }
        ::close(ends[1]);
        readEnd_ = ends[0];
        return readEnd_;
    }

    // The FIFO at `path` is fed: the other process opens it for writing, and
    // so waits for its reader.
    void startFifo(const std::string& path, const Bytes& bytes) {
        child_ = ::fork();
        if (child_ == 0) {
            feed(::open(path.c_str(), O_WRONLY), bytes, false);
        }
    }

    // Closes the reading end and ends the other process, whatever it has fed.
    void stop() {
        if (readEnd_ >= 0) {
            ::close(readEnd_);
            readEnd_ = -1;
        }
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    [[noreturn]] static void feed(int descriptor, const Bytes& bytes, bool forever) {
        const Bytes zeros(1 << 16, 0);
        const Bytes& source = forever ? zeros : bytes;
        do {
            for (std::size_t done = 0; done < source.size();) {
                const ssize_t wrote = ::write(descriptor, source.data() + done, source.size() - done);
                if (wrote <= 0) {
                    _exit(0);
                }
                done += static_cast<std::size_t>(wrote);
            }
        } while (forever);
        _exit(0);
    }

    pid_t child_ = -1;
    int readEnd_ = -1;
};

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
    // Title 2's disk A whose DRIVER carries two deleted-data marks and no
    // failed read: the marks are info, and DRIVER is whole.
    DiskLayout marked = syntheticSeriesDisk(2, 'A');
    for (const std::size_t r : {3u, 7u}) {
        marked.tracks[0][r - 1].deletedMark = 0x10;
        marked.tracks[0][r - 1].status = 0x10;
    }
    scratch.write("marked.d88", writeDisk(marked));
    const ToolRun whole = run({"marked.d88"});
    EXPECT_EQ(whole.status, 0) << whole.out;
    EXPECT_NE(unixText(whole.out).find("files the folder holds after the run: 6, all complete\n"),
              std::string::npos)
        << whole.out;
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
    // The folder's end state needs every disk: one disk alone has none.
    EXPECT_EQ(out.find("files the folder holds"), std::string::npos) << out;
    EXPECT_TRUE(nlohmann::json::parse(run({"--json", "--disk", "5", "sample.d88"}).out)["folder"]
                    .is_null());
    EXPECT_EQ(nlohmann::json::parse(run({"--json", "sample.d88"}).out)["folder"].size(), 17u);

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
                                                      {"--disk"},
                                                      {"--disk", "0x1", "sample.d88"},
                                                      {"--disk", "1e2", "sample.d88"}}) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--disk", "--tracks", "--sectors", "--json", "--version", "IMAGE",
                               "--dump DISK:SLOT:RECORD|DISK:C:H:R:N"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(unixText(version.out), "d88info " D88INFO_VERSION "\n");
}

// --disk takes the index as people write it, in decimal: a leading zero is
// no octal, 0x no hexadecimal, and a sign or a space is no part of it.
TEST_F(D88infoCli, DiskIndexIsDecimal) {
    struct Case {
        const char* index;
        int status;
        std::string firstDisk;  // the report's disk line, or "" for none
        std::string err;
    };
    const std::string usage = " is not a disk index: give a decimal number from 0 to 2147483647\n"
                              "Run with --help for more information.\n";
    const std::vector<Case> cases = {
        {"7", 0, "disk 7 at offset 126672", ""},
        {"07", 0, "disk 7 at offset 126672", ""},
        {"0000", 0, "disk 0 at offset 0", ""},
        {"010", 1, "", "d88info: sample.d88: no disk 10 (the file holds 8)\n"},
        {"08", 1, "", "d88info: sample.d88: no disk 8 (the file holds 8)\n"},
        {"2147483647", 1, "", "d88info: sample.d88: no disk 2147483647 (the file holds 8)\n"},
        {"2147483648", 1, "", "--disk: \"2147483648\"" + usage},
        {"0x1", 1, "", "--disk: \"0x1\"" + usage},
        {"-1", 1, "", "--disk: \"-1\"" + usage},
        {"+1", 1, "", "--disk: \"+1\"" + usage},
        {" 1", 1, "", "--disk: \" 1\"" + usage},
        {"1 ", 1, "", "--disk: \"1 \"" + usage},
        {"0b1", 1, "", "--disk: \"0b1\"" + usage},
        {"", 1, "", "--disk: \"\"" + usage},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({"--disk", c.index, "sample.d88"});
        EXPECT_EQ(result.status, c.status) << c.index;
        EXPECT_EQ(unixText(result.err), c.err) << c.index;
        const std::vector<std::string> out = lines(result.out);
        if (c.firstDisk.empty()) {
            EXPECT_EQ(result.out, "") << c.index;
        } else {
            ASSERT_GE(out.size(), 3u) << c.index;
            EXPECT_EQ(out[2], c.firstDisk) << c.index;
            EXPECT_EQ(std::count_if(out.begin(), out.end(),
                                    [](const std::string& line) { return line.rfind("disk ", 0) == 0; }),
                      1)
                << c.index;
        }
    }
}

// --dump takes three decimal numbers, each from 0 to 2147483647, and
// nothing before, between or after them but the two colons.
TEST_F(D88infoCli, DumpPlaceIsThreeDecimalNumbers) {
    struct Case {
        const char* place;
        int status;
        std::string said;  // the first line of standard output, or all of standard error
    };
    const auto usage = [](const std::string& place) {
        return "--dump: not DISK:SLOT:RECORD or DISK:C:H:R:N: " + place +
               "\nRun with --help for more information.\n";
    };
    const std::string label = "disk 0 slot 0 record 15: header at file offset 4768, data at 4784";
    const std::vector<Case> cases = {
        {"0:0:15", 0, label},
        {"00:000:015", 0, label},
        {"2147483647:0:0", 1, "d88info: sample.d88: no disk 2147483647 (the file holds 8)\n"},
        {"0:2147483647:0", 1, "d88info: sample.d88: disk 0 has no track in slot 2147483647\n"},
        {"0:0:2147483647", 1,
         "d88info: sample.d88: slot 0 of disk 0 holds 16 records, so no record 2147483647\n"},
        {"2147483648:0:0", 1, usage("2147483648:0:0")},
        {":0:0", 1, usage(":0:0")},
        {"0::0", 1, usage("0::0")},
        {"0:0:", 1, usage("0:0:")},
        {"0:0:0junk", 1, usage("0:0:0junk")},
        {"0:0:0:0", 1, usage("0:0:0:0")},
        {"0:0:+1", 1, usage("0:0:+1")},
        {" 0:0:0", 1, usage(" 0:0:0")},
        // By address: C, H, R, N, each a byte.
        {"0:0:0:16:1", 0, label},
        {"0:000:0:016:01", 0, label},
        {"8:0:0:16:1", 1, "d88info: sample.d88: no disk 8 (the file holds 8)\n"},
        {"0:0:0:17:1", 1,
         "d88info: sample.d88: tolvcut's search of slot 0 of disk 0 finds no record C 0 H 0 R 17 "
         "N 1\n"},
        {"0:0:0:256:1", 1, usage("0:0:0:256:1")},
        {"0:0:0:16:1:0", 1, usage("0:0:0:16:1:0")},
        {"0:0:0:16:", 1, usage("0:0:0:16:")},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({"--dump", c.place, "sample.d88"});
        EXPECT_EQ(result.status, c.status) << c.place;
        if (c.status == 0) {
            EXPECT_EQ(result.err, "") << c.place;
            EXPECT_EQ(lines(result.out).at(0), c.said) << c.place;
        } else {
            EXPECT_EQ(result.out, "") << c.place;
            EXPECT_EQ(unixText(result.err), c.said) << c.place;
        }
    }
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
    const std::filesystem::path device = scratch.path() / "full.device";
    if (!makeDeviceNode(device, DeviceNode::Full)) {
        GTEST_SKIP() << "no device node can be made here";
    }
    const int full = ::open(device.c_str(), O_WRONLY);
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

// The program's address space held to 256 MiB, far below what a large
// image takes to read into memory.
RunSetup limitedAddressSpace() {
    RunSetup limited;
    limited.inChild = [] {
        const rlimit space{256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &space);
    };
    return limited;
}

// Files the program may write held to 8 MiB: the copy of a stream in a
// temporary file runs into the limit.
RunSetup limitedFileSize() {
    RunSetup limited;
    limited.inChild = [] {
        const rlimit size{8u << 20, 8u << 20};
        setrlimit(RLIMIT_FSIZE, &size);
    };
    return limited;
}

// The memory d88info takes does not follow the file: a file of 1 GiB is
// read under a limit on the address space far below it, a disk at a time.
// A stream without end (a pipe fed by a program that never stops) is
// copied to a temporary file as it is read, which runs into the limit on
// the size of files first: a file that cannot be read, not an abort, and
// the next file is still reported.
TEST_F(D88infoCli, ReadingTakesNoMemoryOfTheFilesSize) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any such limit";
#endif
    if (!launcherName().empty()) {
        GTEST_SKIP() << "the limit is the program's own, not its launcher's";
    }
    {
        const int large = ::open(scratch.file("large.d88").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(large, 0);
        ASSERT_EQ(::ftruncate(large, off_t{1} << 30), 0) << "a sparse file of 1 GiB";
        ::close(large);
    }
    struct Case {
        const char* what;
        const char* image;
        bool endlessInput;  // standard input a pipe that never ends
        RunSetup limited;
        int status;
        std::string err;
        std::string out;  // the start of standard output
    };
    const Case cases[] = {
        {"a pipe without end", "/dev/stdin", true, limitedFileSize(), 1,
         "d88info: /dev/stdin: cannot read: cannot keep a copy of the stream: File too large\n",
         "sample.d88: 131712 bytes, 8 disks\n"},
        {"a file larger than the memory", "large.d88", false, limitedAddressSpace(), 2, "",
         "large.d88: this does not look like a D88 image\nlarge.d88: 1073741824 bytes, 1 disk\n"},
    };
    for (const Case& c : cases) {
        RunSetup limited = c.limited;
        Feeder endless;
        if (c.endlessInput) {
            limited.standardInput = endless.start({}, /*forever=*/true);
        }
        const ToolRun result = runProgram(d88infoPath(), d88infoPath(), {c.image, "sample.d88"},
                                          scratch.path().string(), limited);
        endless.stop();
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(unixText(result.err), c.err) << c.what;
        EXPECT_EQ(unixText(result.out).rfind(c.out, 0), 0u) << c.what << ": " << result.out;
        EXPECT_NE(unixText(result.out).find("sample.d88: 131712 bytes, 8 disks\n"),
                  std::string::npos)
            << c.what;
    }
}

// The reader addresses files of up to 2^31 - 1 bytes: one of that size is
// read whole, one byte more is read as far as the reader reaches, as
// tolvcut reads it, and a warning says the last byte is not. A sparse file
// of either size costs no room on the disk, and reading either takes far
// less memory than the limit on the address space, let alone the 2 GiB the
// file would take.
TEST_F(D88infoCli, TheLargestFileTheReaderAddresses) {
#ifdef UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any such limit";
#endif
    if (!launcherName().empty()) {
        GTEST_SKIP() << "the limit is the program's own, not its launcher's";
    }
    struct Case {
        const char* image;
        off_t size;
        std::string out;  // the start of standard output
    };
    const Case cases[] = {
        {"largest.d88", off_t{0x7FFFFFFF},
         "largest.d88: this does not look like a D88 image\nlargest.d88: 2147483647 bytes, 1 disk\n"},
        {"larger.d88", off_t{0x80000000},
         "larger.d88: this does not look like a D88 image\nlarger.d88: 2147483648 bytes, 1 disk\n"},
    };
    for (const Case& c : cases) {
        const int file = ::open(scratch.file(c.image).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::ftruncate(file, c.size), 0) << c.image;
        ::close(file);
        const ToolRun result = runProgram(d88infoPath(), d88infoPath(), {c.image, "sample.d88"},
                                          scratch.path().string(), limitedAddressSpace());
        EXPECT_EQ(result.status, 2) << c.image;
        EXPECT_EQ(unixText(result.err), "");
        EXPECT_EQ(unixText(result.out).rfind(c.out, 0), 0u) << c.image << ": " << result.out;
        EXPECT_NE(unixText(result.out).find("\n\nsample.d88: 131712 bytes, 8 disks\n"),
                  std::string::npos)
            << c.image << ": " << result.out;
        const std::string beyond =
            "  warning  beyond-reach               offset 2147483647: the file holds 2147483648 "
            "bytes, of which D88 positions reach the first 2147483647: the 1 byte after them is "
            "not read\n";
        EXPECT_EQ(unixText(result.out).find(beyond) != std::string::npos,
                  c.size > off_t{0x7FFFFFFF})
            << c.image << ": " << result.out;
        ::unlink(scratch.file(c.image).c_str());
    }
}

// Names in any script: Windows hands the program its command line in
// UTF-16, and a name outside the ANSI code page must still open. A Japanese
// name and a Korean one, which no one code page holds together; the run
// under Wine gets a code page without either. Messages and reports show the
// name's UTF-8 bytes escaped, and the JSON's file holds them.
TEST_F(D88infoCli, NamesInAnyScript) {
    const std::string japanese = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";
    const std::string korean = "\xED\x95\x9C\xEA\xB8\x80.d88";
    const std::string japaneseShown = "\\xE3\\x83\\x87\\xE3\\x82\\xA3\\xE3\\x82\\xB9\\xE3\\x82\\xAF.d88";
    const std::string koreanShown = "\\xED\\x95\\x9C\\xEA\\xB8\\x80.d88";
    scratch.write(japanese, readFile(scratch.file("sample.d88")));
    scratch.write(korean, readFile(scratch.file("named.d88")));
    RunSetup setup;
    setup.environment = {{"LC_ALL", "C.UTF-8"}};

    const ToolRun json = runProgram(d88infoPath(), d88infoPath(),
                                    {"--json", japanese, "missing-" + korean, korean},
                                    scratch.path().string(), setup);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(unixText(json.err),
              "d88info: missing-" + koreanShown + ": cannot read: No such file or directory\n");
    const std::vector<std::string> documents = lines(json.out);
    ASSERT_EQ(documents.size(), 2u) << json.out;
    EXPECT_EQ(nlohmann::json::parse(documents[0])["file"], japaneseShown);
    EXPECT_EQ(nlohmann::json::parse(documents[0])["diskCount"], 8);
    EXPECT_EQ(nlohmann::json::parse(documents[1])["file"], koreanShown);

    const ToolRun text = runProgram(d88infoPath(), d88infoPath(), {"--disk", "0", korean},
                                    scratch.path().string(), setup);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(lines(text.out).at(0), koreanShown + ": 5040 bytes, 1 disk");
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

// Faults from the world around d88info, each through the real program: a
// standard output that is the image itself, devices and pipes as images, an
// image cut short while it is read, a reader of the report that went away.
// Each case checks the exit status, both streams and the files left in the
// folder.

enum Needs : unsigned {
    Anywhere = 0,
    ShrinkShim = 1u << 0,  // the library of shrinkshim.cpp, preloaded
    NotWine = 1u << 1,
    WineOnly = 1u << 2,
    Root = 1u << 3,  // makes device nodes
};

// What a case prepares before the run and keeps open through it.
struct Stage {
    const ScratchDir& folder;
    RunSetup setup;
    std::vector<int> descriptors;  // closed after the run
    Feeder feeder;
    std::string skip;  // why the case cannot run here, found while preparing it
};

using Files = std::map<std::string, Bytes>;
// The report of the file `source` as d88info prints it alone, in the name
// `shownAs`.
using ReportOf = std::function<std::string(const std::string& shownAs, const std::string& source)>;

struct Fault {
    const char* what;
    unsigned needs;
    std::function<void(Stage&)> arrange;
    std::vector<std::string> arguments;
    // Under Wine only: run through cmd with this redirection on its line.
    std::string cmdRedirection;
    int status;
    // Standard output: the reports of these files, each as d88info prints it
    // alone, as (the name given, the file it is the report of).
    std::vector<std::pair<std::string, std::string>> reported;
    // The lines of standard error; one that ends in "..." is the start of a
    // line whose rest the platforms word differently.
    std::vector<std::string> err;
    // What becomes of the folder's files; null: each stays as it was.
    std::function<void(Files&, const ReportOf&)> left;
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.what;
}

std::pair<std::string, std::string> alone(const std::string& file) {
    return {file, file};
}

void appendText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Standard output into the file `name` of the folder, opened with `flags`.
std::function<void(Stage&)> outputInto(const std::string& name, int flags) {
    return [name, flags](Stage& stage) {
        const int descriptor = ::open(stage.folder.file(name).c_str(), flags);
        ASSERT_GE(descriptor, 0) << name;
        stage.descriptors.push_back(descriptor);
        stage.setup.standardOutput = descriptor;
    };
}

std::function<void(Stage&)> both(std::function<void(Stage&)> first,
                                 std::function<void(Stage&)> second) {
    return [first, second](Stage& stage) {
        first(stage);
        second(stage);
    };
}

const std::string NotReported = ": not read: it is the file that standard output writes to";
const std::string NotADevice = ": not read: a device, not an image file";

std::vector<Fault> faults() {
    const auto reportOfNamedAppended = [](Files& files, const ReportOf& reportOf) {
        appendText(files["sample.d88"], reportOf("named.d88", "named.d88"));
    };
    const auto shrunkTo = [](std::size_t size) {
        return [size](Files& files, const ReportOf&) { files["sample.d88"].resize(size); };
    };
    const auto shrinking = [](const std::string& bytes) {
        return [bytes](Stage& stage) {
            stage.setup.environment.emplace_back("D88INFO_SHRINK_READING", "sample.d88:" + bytes);
#ifdef D88INFO_SHRINK_SHIM
            stage.setup.environment.emplace_back("LD_PRELOAD", D88INFO_SHRINK_SHIM);
#endif
        };
    };
    return {
        // Standard output is the image: its report would go into it, as
        // `d88info img.d88 >> img.d88` asks. The other files are reported.
        {"standard output appends to the image",
         Anywhere,
         outputInto("sample.d88", O_WRONLY | O_APPEND),
         {"sample.d88", "named.d88"},
         "",
         1,
         {},
         {"d88info: sample.d88" + NotReported},
         reportOfNamedAppended},
        {"standard output writes over the image, as 1<> opens it",
         Anywhere,
         outputInto("sample.d88", O_WRONLY),
         {"sample.d88"},
         "",
         1,
         {},
         {"d88info: sample.d88" + NotReported},
         nullptr},
        {"standard output appends to a hard link of the image",
         Anywhere,
         both([](Stage& stage) {
                  ASSERT_EQ(::link(stage.folder.file("sample.d88").c_str(),
                                   stage.folder.file("copy.d88").c_str()),
                            0);
              },
              outputInto("copy.d88", O_WRONLY | O_APPEND)),
         {"sample.d88"},
         "",
         1,
         {},
         {"d88info: sample.d88" + NotReported},
         nullptr},
        {"the image by a symbolic link, standard output appends to it",
         Anywhere,
         both([](Stage& stage) {
                  ASSERT_EQ(::symlink("sample.d88", stage.folder.file("link.d88").c_str()), 0);
              },
              outputInto("sample.d88", O_WRONLY | O_APPEND)),
         {"link.d88", "named.d88"},
         "",
         1,
         {},
         {"d88info: link.d88" + NotReported},
         [reportOfNamedAppended](Files& files, const ReportOf& reportOf) {
             reportOfNamedAppended(files, reportOf);
             files["link.d88"] = files["sample.d88"];  // read through the link
         }},
        {"cmd appends standard output to the image",
         WineOnly,
         nullptr,
         {"sample.d88", "named.d88"},
         ">> sample.d88",
         1,
         {},
         {"d88info: sample.d88" + NotReported},
         reportOfNamedAppended},

        // Devices are no images, and some never end: refused before a byte
        // is read. Pipes are read as ever.
        {"devices",
         Anywhere,
         nullptr,
         {"/dev/zero", "/dev/null", "/dev/stdin", "named.d88"},
         "",
         1,
         {alone("named.d88")},
         {"d88info: /dev/zero" + NotADevice, "d88info: /dev/null" + NotADevice,
          "d88info: /dev/stdin" + NotADevice},
         nullptr},
        {"Windows' device names",
         WineOnly,
         nullptr,
         {"AUX", "CON", "NUL", "COM1", "LPT1", "nul.d88", "C:\\aux", "named.d88"},
         "",
         1,
         {alone("named.d88")},
         {"d88info: AUX" + NotADevice, "d88info: CON" + NotADevice, "d88info: NUL" + NotADevice,
          "d88info: COM1" + NotADevice, "d88info: LPT1" + NotADevice,
          "d88info: nul.d88" + NotADevice, "d88info: C:\\aux" + NotADevice},
         nullptr},
        // A device is refused by the path's status, before it is opened: one
        // that cannot be opened at all says so, where an open would have
        // said why it failed.
        {"device nodes named as images",
         Root | NotWine,
         [](Stage& stage) {
             if (::mknod(stage.folder.file("disk.d88").c_str(), S_IFBLK | 0600, makedev(7, 0)) !=
                     0 ||
                 ::mknod(stage.folder.file("zero.d88").c_str(), S_IFCHR | 0600, makedev(1, 5)) !=
                     0 ||
                 // A minor number no driver answers to: every open fails.
                 ::mknod(stage.folder.file("none.d88").c_str(), S_IFCHR | 0600,
                         makedev(1, 250)) != 0) {
                 stage.skip = "no device nodes can be made here";
             }
         },
         {"disk.d88", "zero.d88", "none.d88", "named.d88"},
         "",
         1,
         {alone("named.d88")},
         {"d88info: disk.d88" + NotADevice, "d88info: zero.d88" + NotADevice,
          "d88info: none.d88" + NotADevice},
         nullptr},
        {"the terminal of a process that has none, which cannot be opened",
         NotWine,
         [](Stage& stage) { stage.setup.inChild = [] { ::setsid(); }; },
         {"/dev/tty", "named.d88"},
         "",
         1,
         {alone("named.d88")},
         {"d88info: /dev/tty" + NotADevice},
         nullptr},
        {"standard input a pipe",
         NotWine,
         [](Stage& stage) {
             stage.setup.standardInput =
                 stage.feeder.start(readFile(stage.folder.file("sample.d88")));
         },
         {"/dev/stdin"},
         "",
         0,
         {{"/dev/stdin", "sample.d88"}},
         {},
         nullptr},
        {"a FIFO",
         Anywhere,
         [](Stage& stage) {
             const std::string fifo = stage.folder.file("fifo.d88");
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             stage.feeder.startFifo(fifo, readFile(stage.folder.file("sample.d88")));
         },
         {"fifo.d88", "named.d88"},
         "",
         0,
         {{"fifo.d88", "sample.d88"}, alone("named.d88")},
         {},
         nullptr},

        // Another program cuts the image short while d88info reads it: what
        // was read is no image of any moment, and is not reported.
        {"the image cut short while it is read",
         ShrinkShim,
         shrinking("65536"),
         {"sample.d88", "named.d88"},
         "",
         1,
         {alone("named.d88")},
         {"d88info: sample.d88: cannot read: the file changed while being read: 131712 bytes at "
          "the start, 65536 at the end"},
         shrunkTo(65536)},
        {"the image emptied while it is read",
         ShrinkShim,
         shrinking("0"),
         {"--json", "sample.d88"},
         "",
         1,
         {},
         {"d88info: sample.d88: cannot read: the file changed while being read: 131712 bytes at "
          "the start, 0 at the end"},
         shrunkTo(0)},

        // The reader of the report went away (`d88info x.d88 | head -c1`):
        // a report that cannot be written, said once; the files after it
        // are not read, as their reports have nowhere to go.
        {"the reader of standard output went away",
         Anywhere,
         [](Stage& stage) {
             int ends[2];
             ASSERT_EQ(::pipe(ends), 0);
             ::close(ends[0]);
             stage.descriptors.push_back(ends[1]);
             stage.setup.standardOutput = ends[1];
         },
         {"sample.d88", "missing.d88", "named.d88"},
         "",
         1,
         {},
         {"d88info: cannot write standard output: ..."},
         nullptr},
    };
}

std::string faultName(const testing::TestParamInfo<Fault>& info) {
    std::string name;
    for (const char* ch = info.param.what; *ch != '\0'; ++ch) {
        name += std::isalnum(static_cast<unsigned char>(*ch)) != 0 ? *ch : '_';
    }
    return name;
}

// A Windows path to the program, for cmd's command line.
std::string windowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

class D88infoFault : public D88infoCli, public testing::WithParamInterface<Fault> {};

TEST_P(D88infoFault, ExitStatusStreamsAndFilesLeft) {
    const Fault& fault = GetParam();
    const bool wine = launcherName() == "wine";
#ifndef D88INFO_SHRINK_SHIM
    if ((fault.needs & ShrinkShim) != 0) {
        GTEST_SKIP() << "no shrinking shim in this build";
    }
#endif
    if ((fault.needs & ShrinkShim) != 0 && wine) {
        GTEST_SKIP() << "a preloaded library does not reach into Wine's program";
    }
    if ((fault.needs & NotWine) != 0 && wine) {
        GTEST_SKIP() << "the program runs under Wine";
    }
    if (((fault.needs & WineOnly) != 0 || !fault.cmdRedirection.empty()) && !wine) {
        GTEST_SKIP() << "Windows only";
    }
    if ((fault.needs & Root) != 0 && ::geteuid() != 0) {
        GTEST_SKIP() << "not root";
    }

    const ReportOf reportOf = [this](const std::string& shownAs, const std::string& source) {
        const ToolRun alone = run({source});
        EXPECT_EQ(alone.err, "") << source;
        std::string report = alone.out;
        EXPECT_EQ(report.rfind(source + ": ", 0), 0u) << report;
        return report.replace(0, source.size(), shownAs);
    };
    std::string expectedOut;
    for (const auto& [shownAs, source] : fault.reported) {
        expectedOut += (expectedOut.empty() ? "" : expectedText("\n")) + reportOf(shownAs, source);
    }

    Stage stage{scratch, {}, {}, {}, ""};
    if (fault.arrange) {
        fault.arrange(stage);
    }
    if (HasFatalFailure()) {
        return;
    }
    if (!stage.skip.empty()) {
        GTEST_SKIP() << stage.skip;
    }
    Files expectedFiles = scratch.files();
    if (fault.left) {
        fault.left(expectedFiles, reportOf);
    }

    ToolRun result;
    if (fault.cmdRedirection.empty()) {
        result = runProgram(d88infoPath(), d88infoPath(), fault.arguments, scratch.path().string(),
                            stage.setup);
    } else {
        std::string line = windowsPath(d88infoPath());
        for (const std::string& argument : fault.arguments) {
            line += " " + argument;
        }
        result = runProgram("cmd", "cmd", {"/c", line + " " + fault.cmdRedirection},
                            scratch.path().string(), stage.setup);
    }
    stage.feeder.stop();
    for (const int descriptor : stage.descriptors) {
        ::close(descriptor);
    }

    EXPECT_EQ(result.status, fault.status);
    EXPECT_EQ(result.out, expectedOut);
    const std::vector<std::string> err = lines(result.err);
    EXPECT_EQ(err.size(), fault.err.size()) << result.err;
    for (std::size_t i = 0; i < std::min(err.size(), fault.err.size()); ++i) {
        const std::string& expected = fault.err[i];
        const std::string ellipsis = "...";
        if (expected.size() > ellipsis.size() &&
            expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
            EXPECT_EQ(err[i].rfind(expected.substr(0, expected.size() - ellipsis.size()), 0), 0u)
                << err[i];
        } else {
            EXPECT_EQ(err[i], expected);
        }
    }
    const Files files = scratch.files();
    EXPECT_EQ(files.size(), expectedFiles.size());
    for (const auto& [name, bytes] : expectedFiles) {
        const auto found = files.find(name);
        ASSERT_NE(found, files.end()) << name << " is gone";
        EXPECT_TRUE(found->second == bytes)
            << name << ": " << found->second.size() << " bytes, not " << bytes.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, D88infoFault, testing::ValuesIn(faults()), faultName);

// The report goes out disk by disk as the file is read: a file cut short
// after its chain was walked (to 131000 bytes, within its last disk) has
// its first seven disks reported before the last is found missing, and the
// text what the folder holds where tolvcut's run stops there too. The
// message is the one of a file cut short at once, and the exit status 1.
// A JSON document goes out in pieces of 64 KiB: one that has not begun to
// go out (the sample's 7 KB) does not at all; one that has (the 75 KB with
// every sector) ends where it stopped, on a line of its own. The report of
// the next file follows either way.
TEST_F(D88infoCli, AFileCutShortAfterItsFirstDisksWereReported) {
#ifndef D88INFO_SHRINK_SHIM
    GTEST_SKIP() << "no shrinking shim in this build";
#else
    if (launcherName() == "wine") {
        GTEST_SKIP() << "a preloaded library does not reach into Wine's program";
    }
    const std::string message =
        "d88info: sample.d88: cannot read: the file changed while being read: 131712 bytes at "
        "the start, 131000 at the end\n";
    const Bytes sample = readFile(scratch.file("sample.d88"));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--json"}, {"--json", "--sectors"}}) {
        SCOPED_TRACE(options.empty() ? "text" : options.back());
        scratch.write("sample.d88", sample);
        RunSetup setup;
        setup.environment = {{"D88INFO_SHRINK_READING", "sample.d88:131000"},
                             {"LD_PRELOAD", D88INFO_SHRINK_SHIM}};
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"sample.d88", "named.d88"});
        const ToolRun result =
            runProgram(d88infoPath(), d88infoPath(), arguments, scratch.path().string(), setup);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(unixText(result.err), message);
        const std::vector<std::string> out = lines(result.out);
        ASSERT_FALSE(out.empty());
        if (options.empty()) {
            EXPECT_EQ(out[0], "sample.d88: 131712 bytes, 8 disks");
            EXPECT_NE(result.out.find("disk 6 at offset"), std::string::npos);
            EXPECT_EQ(result.out.find("disk 7 at offset"), std::string::npos);
            EXPECT_NE(unixText(result.out)
                          .find("\n\nfiles the folder holds after the run: 17, all complete\n"
                                "  from the disks before disk 7 only: a read of the file fails in "
                                "disk 7, and tolvcut's run stops where it meets the failure\n"
                                "  DRIVER    1536 of  1536 bytes  complete  from disk 4 (title 2, "
                                "game disk A); replaces disk 0's\n"),
                      std::string::npos)
                << result.out;
            EXPECT_NE(unixText(result.out).find("\n\nnamed.d88: 5040 bytes, 1 disk\n"),
                      std::string::npos)
                << result.out;
        } else if (options.size() == 1) {
            ASSERT_EQ(out.size(), 1u) << result.out;
            EXPECT_EQ(nlohmann::json::parse(out[0])["file"], "named.d88");
        } else {
            ASSERT_EQ(out.size(), 2u) << result.out;
            EXPECT_EQ(out[0].rfind("{\"schema\":2,\"file\":\"sample.d88\"", 0), 0u);
            EXPECT_EQ(out[0].find("{\"index\":7,"), std::string::npos);
            EXPECT_FALSE(nlohmann::json::accept(out[0]));
            EXPECT_EQ(nlohmann::json::parse(out[1])["file"], "named.d88");
        }
    }
#endif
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
    // The label sector by its address: the same record, the same bytes.
    EXPECT_EQ(run({"--dump", "0:0:0:16:1", "sample.d88"}).out, shown.out);
    EXPECT_EQ(run({"--dump", "0:0:0:16:1", "--raw", "sample.d88"}).out, raw.out);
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

// Two fresh file systems each number their first file 2, and under Wine
// they share the drive's volume number: the image and the file standard
// output goes to are still two files, and the report goes out.
TEST_F(D88infoCli, ImageAndStandardOutputOnTwoFreshFileSystemsAreTwoFiles) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting takes root";
    }
    std::vector<std::string> mounted;
    const auto unmountAll = [&mounted] {
        for (const std::string& point : mounted) {
            ::umount2(point.c_str(), MNT_DETACH);
        }
    };
    for (const char* name : {"images", "logs"}) {
        const std::string point = scratch.file(name);
        std::filesystem::create_directory(point);
        if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
            unmountAll();
            GTEST_SKIP() << "cannot mount a tmpfs";
        }
        mounted.push_back(point);
    }
    std::filesystem::copy_file(scratch.file("named.d88"), scratch.file("images/x.d88"));
    const int log = ::open(scratch.file("logs/log.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    struct stat image {}, output {};
    ::stat(scratch.file("images/x.d88").c_str(), &image);
    ::fstat(log, &output);
    const ToolRun alone = run({"images/x.d88"});
    RunSetup setup;
    setup.standardOutput = log;
    const ToolRun logged = runProgram(d88infoPath(), d88infoPath(), {"images/x.d88"},
                                      scratch.path().string(), setup);
    ::close(log);
    const Bytes written = readFile(scratch.file("logs/log.txt"));
    unmountAll();
    if (image.st_ino != output.st_ino) {
        GTEST_SKIP() << "a fresh tmpfs numbers its files otherwise here";
    }
    EXPECT_EQ(logged.status, alone.status);
    EXPECT_EQ(logged.err, "");
    EXPECT_EQ(std::string(written.begin(), written.end()), alone.out);
}

}  // namespace
