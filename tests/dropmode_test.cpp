// The drop mode of the Windows program end to end, under Wine: the test build
// tolvcut-forcedlaunch.exe is told by its environment how it was started
// (TOLVCUT_CONSOLE_PROCESSES, TOLVCUT_CONSOLE_STREAMS, TOLVCUT_WINE), since
// under Wine no program is started by Explorer. Started as Explorer starts
// it, it cuts each image into a folder beside it, asks for Enter and waits;
// started any other way, it is the program of the command line.
//
// Whether the program read standard input shows in the pipe it reads: a line
// that it waited for is gone from the pipe when it has ended, a line that it
// never read is still there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/expectedcuts.h"
#include "tests/expectedtexts.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/syntheticseries.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Explorer's start: the program alone on its console, the three standard
// handles on it, no Wine.
const Environment ExplorersStart = {{"TOLVCUT_CONSOLE_PROCESSES", "1"},
                                    {"TOLVCUT_CONSOLE_STREAMS", "012"}};

// "終了するには Enter キーを押してください.\n"
const std::string PressEnter =
    "\x8f\x49\x97\xb9\x82\xb7\x82\xe9\x82\xc9\x82\xcd Enter \x83\x4c\x81\x5b\x82\xf0\x89\x9f"
    "\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";

// "D88 ファイルをこのプログラムのアイコンにドロップしてください.\n"
const std::string DropHint =
    "D88 \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x82\xb1\x82\xcc\x83\x76\x83\x8d\x83\x4f\x83"
    "\x89\x83\x80\x82\xcc\x83\x41\x83\x43\x83\x52\x83\x93\x82\xc9\x83\x68\x83\x8d\x83\x62\x83"
    "\x76\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";

// "エラー: フォルダ %s を作れません: %s\n"
std::string folderError(const std::string& folder, const std::string& reason) {
    return "\x83\x47\x83\x89\x81\x5b: \x83\x74\x83\x48\x83\x8b\x83\x5f " + folder +
           " \x82\xf0\x8d\xec\x82\xea\x82\xdc\x82\xb9\x82\xf1: " + reason + "\n";
}

// A Unix path as the Windows program names it: on drive Z:, which is "/".
std::string windowsPath(const std::filesystem::path& path) {
    std::string windows = "Z:" + path.string();
    for (char& ch : windows) {
        if (ch == '/') {
            ch = '\\';
        }
    }
    return windows;
}

Bytes disk(int title, char letter) {
    return writeDisk(syntheticSeriesDisk(title, letter));
}

// Standard input of the program: a pipe that the test writes and holds open
// until it ends.
class InputPipe {
public:
    InputPipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~InputPipe() {
        for (int end : ends_) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;

    int programEnd() const { return ends_[0]; }

    // Once the program has started, only it reads the pipe.
    void programStarted() {
        ::close(ends_[0]);
        ends_[0] = -1;
    }

    void write(const std::string& text) const {
        ASSERT_EQ(::write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The bytes written that nobody has read.
    int unread() const {
        int count = -1;
        return ::ioctl(ends_[1], FIONREAD, &count) == 0 ? count : -1;
    }

private:
    int ends_[2] = {-1, -1};
};

class DropModeTest : public testing::Test {
protected:
    // Runs the program on `arguments` in the scratch folder, started as
    // `start` says, with a line already waiting on standard input.
    ToolRun runAs(const std::vector<std::string>& arguments, const Environment& start,
                  InputPipe& input) {
        input.write("\n");
        RunSetup setup;
        setup.standardInput = input.programEnd();
        setup.environment = start;
        return runProgram(programPath(), programArgv0(), arguments, scratch.path().string(), setup);
    }

    // The files of the folder `name` in the scratch folder.
    Files filesIn(const std::string& name) const {
        Files files;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / name)) {
            files[entry.path().filename().string()] = readFile(entry.path());
        }
        return files;
    }

    ScratchDir scratch;
};

TEST_F(DropModeTest, CutsEachImageIntoAFolderBesideItAndWaitsForEnter) {
    scratch.write("first.d88", disk(1, 'A'));
    std::filesystem::create_directory(scratch.path() / "dumps");
    scratch.write("dumps/second.d88", disk(2, 'B'));
    scratch.write("third.d88", disk(2, 'A'));
    // The folder of the third is there already, with an earlier file.
    std::filesystem::create_directory(scratch.path() / "third");
    scratch.write("third/MUS100", Bytes(10, 0xe5));

    // Explorer passes whole paths; a relative one is taken from the folder
    // the program started in, although it has worked in another since.
    InputPipe input;
    const ToolRun run =
        runAs({"first.d88", windowsPath(scratch.path() / "dumps" / "second.d88"), "third.d88"},
              ExplorersStart, input);
    EXPECT_EQ(run.out, expectedText(wholeDisk(1, 'A').out + wholeDisk(2, 'B').out +
                                    wholeDisk(2, 'A').out + PressEnter));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(input.unread(), 0) << "the program did not read the line it waits for";

    EXPECT_EQ(filesIn("first"), wholeDisk(1, 'A').files);
    EXPECT_EQ(filesIn("dumps/second"), wholeDisk(2, 'B').files);
    EXPECT_EQ(filesIn("third"), wholeDisk(2, 'A').files);
    // Nothing goes to the current folder.
    EXPECT_EQ(scratch.files().size(), 2u);
}

TEST_F(DropModeTest, AnImageThatFailsLeavesTheNextToBeCut) {
    scratch.write("first.d88", disk(1, 'A'));
    scratch.write("blocked.d88", disk(1, 'B'));
    scratch.write("blocked", Bytes{'k', 'e', 'e', 'p'});  // a file of the folder's name
    scratch.write("last.d88", disk(2, 'B'));

    InputPipe input;
    const ToolRun run =
        runAs({"first.d88", "blocked.d88", "missing.d88", "last.d88"}, ExplorersStart, input);
    EXPECT_EQ(run.out, expectedText(wholeDisk(1, 'A').out + wholeDisk(2, 'B').out + PressEnter));
    EXPECT_EQ(run.err,
              expectedText(folderError(windowsPath(scratch.path() / "blocked"), "File exists") +
                           expected::OpenFailure));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(input.unread(), 0);

    EXPECT_EQ(filesIn("first"), wholeDisk(1, 'A').files);
    EXPECT_EQ(filesIn("last"), wholeDisk(2, 'B').files);
    EXPECT_EQ(readFile(scratch.path() / "blocked"), (Bytes{'k', 'e', 'e', 'p'}));
    // No folder for an image that is not there.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "missing"));
}

TEST_F(DropModeTest, WithoutAnImageShowsTheUsageAndHowToDrop) {
    InputPipe input;
    const ToolRun run = runAs({}, ExplorersStart, input);
    EXPECT_EQ(run.out, expectedText(PressEnter));
    EXPECT_EQ(run.err, expectedText("Usage: " + programArgv0() + " [d88file]\n" + DropHint));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(input.unread(), 0);
    EXPECT_TRUE(scratch.files().empty());
}

// Until a line comes, the program has not ended: with its request for Enter
// on standard output it is still there, and it ends once the line is written.
TEST_F(DropModeTest, WaitsUntilALineComes) {
    scratch.write("game.d88", disk(1, 'A'));
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    InputPipe input;
    RunSetup setup;
    setup.standardInput = input.programEnd();
    setup.standardOutput = output[1];
    setup.environment = ExplorersStart;
    const std::string folder = scratch.path().string();
    const int pid = startProgram(programPath(), programArgv0(), {"game.d88"}, folder, setup);
    input.programStarted();
    ::close(output[1]);

    // Everything up to the request, read as it comes; the end of the output
    // before it would mean that the program has ended.
    const std::string request = expectedText(wholeDisk(1, 'A').out + PressEnter);
    std::string out;
    char block[4096];
    while (out.size() < request.size()) {
        const ssize_t count = ::read(output[0], block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        out.append(block, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    EXPECT_EQ(out, request);

    int wstatus = 0;
    EXPECT_EQ(::waitpid(pid, &wstatus, WNOHANG), 0) << "the program ended without a line";
    input.write("\n");
    const ToolRun run = finishProgram(pid, folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(input.unread(), 0);
    EXPECT_EQ(filesIn("game"), wholeDisk(1, 'A').files);
}

// Every other start is the command line's: one image, its files into the
// current folder, no request and no wait.
TEST_F(DropModeTest, AnyOtherStartIsTheCommandLines) {
    const struct {
        const char* what;
        Environment start;
    } starts[] = {
        {"from cmd", {{"TOLVCUT_CONSOLE_PROCESSES", "2"}, {"TOLVCUT_CONSOLE_STREAMS", "012"}}},
        {"standard input redirected",
         {{"TOLVCUT_CONSOLE_PROCESSES", "1"}, {"TOLVCUT_CONSOLE_STREAMS", "12"}}},
        {"standard output redirected",
         {{"TOLVCUT_CONSOLE_PROCESSES", "1"}, {"TOLVCUT_CONSOLE_STREAMS", "02"}}},
        {"standard error redirected",
         {{"TOLVCUT_CONSOLE_PROCESSES", "1"}, {"TOLVCUT_CONSOLE_STREAMS", "01"}}},
        {"under Wine from a terminal",
         {{"TOLVCUT_CONSOLE_PROCESSES", "1"},
          {"TOLVCUT_CONSOLE_STREAMS", "012"},
          {"TOLVCUT_WINE", "1"}}},
        {"no console", {}},
    };
    scratch.write("game.d88", disk(1, 'A'));
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        {
            InputPipe input;
            const ToolRun run = runAs({"game.d88"}, start.start, input);
            EXPECT_EQ(run.out, expectedText(wholeDisk(1, 'A').out));
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(input.unread(), 1) << "the program read standard input";
            Files files = scratch.files();
            files.erase("game.d88");
            EXPECT_EQ(files, wholeDisk(1, 'A').files);
            EXPECT_FALSE(std::filesystem::exists(scratch.path() / "game"));
            for (const auto& [name, bytes] : files) {
                std::filesystem::remove(scratch.path() / name);
            }
        }
        InputPipe input;
        const ToolRun usage = runAs({"game.d88", "game.d88"}, start.start, input);
        EXPECT_EQ(usage.out, "");
        EXPECT_EQ(usage.err, expectedText("Usage: " + programArgv0() + " [d88file]\n"));
        EXPECT_EQ(usage.status, 1);
        EXPECT_EQ(input.unread(), 1) << "the program read standard input";
    }
}

}  // namespace
