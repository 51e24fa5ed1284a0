// On a terminal a person reads the messages in the terminal's character set;
// everywhere else (files, pipes) a program reads the Shift_JIS bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/expectedtexts.h"
#include "tests/pseudoterminal.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/syntheticseries.h"

namespace {

// Game disk A of title 1 with two damaged tracks, so that both streams carry
// Japanese (announcements, then warnings), and a user disk of title 2.
Bytes imageWithWarnings() {
    DiskLayout damaged = syntheticSeriesDisk(1, 'A');
    damaged.tracks[26].erase(damaged.tracks[26].begin() + 8);  // MUS101 lacks R 9
    damaged.tracks[0][5].data.resize(100);                     // DRIVER's R 6 is short
    Bytes image = writeDisk(damaged);
    append(image, writeDisk(syntheticSeriesDisk(2, 'U')));
    return image;
}

const char* const ImageName = "image.d88";

class TerminalTest : public testing::Test {
protected:
    void SetUp() override { scratch.write(ImageName, imageWithWarnings()); }

    // The run with both streams in files, in the locale `lang`.
    ToolRun redirected(const std::vector<std::string>& arguments, const std::string& lang) {
        RunSetup setup;
        setup.environment = {{"LANG", lang}, {"LC_ALL", lang}};
        return runTolvcut(arguments, scratch.path().string(), setup);
    }

    // The run with stream 1 or 2 on a terminal, the other in a file.
    // `terminal` gets what the terminal received.
    ToolRun onTerminal(const std::vector<std::string>& arguments, int stream,
                       const std::string& lang, std::string& terminal) {
        PseudoTerminal pty;
        RunSetup setup;
        pty.attach(setup, stream, lang);
        ToolRun run = runTolvcut(arguments, scratch.path().string(), setup);
        terminal = pty.received();
        return run;
    }

    ScratchDir scratch;
};

TEST_F(TerminalTest, UnicodeTerminalGetsUtf8AndTheOtherStreamTheBytes) {
    const ToolRun bytes = redirected({ImageName}, "C.UTF-8");
    ASSERT_NE(bytes.out, "");
    ASSERT_NE(bytes.err, "");
    for (int stream : {1, 2}) {
        SCOPED_TRACE(stream == 1 ? "standard output on the terminal" : "standard error on it");
        std::string terminal;
        const ToolRun run = onTerminal({ImageName}, stream, "C.UTF-8", terminal);
        const std::string& shown = stream == 1 ? bytes.out : bytes.err;
        EXPECT_EQ(screenText(terminal), screenText(utf8FromShiftJis(shown)));
        // トルヴ on standard output, 警告 (warning) on standard error.
        EXPECT_NE(terminal.find(stream == 1 ? "\xe3\x83\x88\xe3\x83\xab\xe3\x83\xb4"
                                            : "\xe8\xad\xa6\xe5\x91\x8a"),
                  std::string::npos)
            << terminal;
        // The stream that is not the terminal is a file, and gets the bytes.
        EXPECT_EQ(stream == 1 ? run.err : run.out, stream == 1 ? bytes.err : bytes.out);
        EXPECT_EQ(run.status, bytes.status);
    }
}

TEST_F(TerminalTest, AsciiTerminalGetsTheBytes) {
    if (launcherName() == "wine") {
        GTEST_SKIP() << "Wine's console writes an ASCII terminal its own way";
    }
    const ToolRun bytes = redirected({ImageName}, "C");
    for (int stream : {1, 2}) {
        SCOPED_TRACE(stream == 1 ? "standard output on the terminal" : "standard error on it");
        std::string terminal;
        const ToolRun run = onTerminal({ImageName}, stream, "C", terminal);
        EXPECT_EQ(screenText(terminal), stream == 1 ? bytes.out : bytes.err);
        EXPECT_EQ(run.status, bytes.status);
    }
}

// What fills a message, a file name here, is the locale's already: only the
// program's own text around it is converted.
TEST_F(TerminalTest, NamesInMessagesPassUnchanged) {
    if (launcherName() == "wine") {
        GTEST_SKIP() << "a Windows program gets its arguments in its own code page";
    }
    const std::string fifo = "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf.fifo";  // ディスク
    ASSERT_EQ(mkfifo(scratch.file(fifo).c_str(), 0644), 0);
    // Held open for reading and writing, the FIFO opens for the program at once.
    const int end = ::open(scratch.file(fifo).c_str(), O_RDWR);
    ASSERT_GE(end, 0);
    std::string terminal;
    const ToolRun run = onTerminal({fifo}, 2, "C.UTF-8", terminal);
    ::close(end);
    // "エラー: %s はシークできません. 通常のファイルを指定してください.\n"
    EXPECT_EQ(screenText(terminal),
              "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc: " + fifo +
                  " \xe3\x81\xaf\xe3\x82\xb7\xe3\x83\xbc\xe3\x82\xaf\xe3\x81\xa7\xe3\x81\x8d\xe3"
                  "\x81\xbe\xe3\x81\x9b\xe3\x82\x93. \xe9\x80\x9a\xe5\xb8\xb8\xe3\x81\xae\xe3\x83"
                  "\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x82\x92\xe6\x8c\x87\xe5\xae\x9a\xe3"
                  "\x81\x97\xe3\x81\xa6\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84.\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(TerminalTest, UsageOnTerminalNamesTheProgramAsCalled) {
    std::string terminal;
    const ToolRun run = onTerminal({}, 2, "C.UTF-8", terminal);
    EXPECT_EQ(screenText(terminal), screenText("Usage: " + programArgv0() + " [d88file]\n"));
    EXPECT_EQ(run.status, 1);
}

// A program whose three streams are a terminal's, alone on it, looks as one
// started by Explorer does, but for Wine's being there, and under Wine that
// is what a terminal gives a Windows program. The program is then the
// command line's: the usage, and no request for Enter nor a wait for it.
TEST_F(TerminalTest, AllStreamsOnTerminalIsTheCommandLine) {
    PseudoTerminal pty;
    RunSetup setup;
    for (int stream : {0, 1, 2}) {
        pty.attach(setup, stream, "C.UTF-8");
    }
    const std::string folder = scratch.path().string();
    const int pid = startProgram(programPath(), programArgv0(), {}, folder, setup);
    // A program that asks for Enter is given it, so that it ends (and fails
    // below) instead of waiting for ever.
    std::string screen;
    for (;;) {
        siginfo_t ended{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
        if (ended.si_pid != 0) {
            break;
        }
        screen += pty.receivedSoFar(100);
        if (screen.find("Enter") != std::string::npos) {
            pty.type("\r");
        }
    }
    const ToolRun run = finishProgram(pid, folder);
    screen += pty.received();
    EXPECT_EQ(screenText(screen), screenText("Usage: " + programArgv0() + " [d88file]\n"));
    EXPECT_EQ(run.status, 1);
}

// A pipe is read by a program: the bytes, whatever the locale.
TEST_F(TerminalTest, PipeGetsTheBytesInEveryLocale) {
    const std::string expected = expected::recognised(1, 'A') + expected::cutting("DRIVER") +
                                 expected::shortRun("DRIVER", 1536, 1024) +
                                 expected::cutting("MUS100") + expected::cutting("MUS101") +
                                 expected::shortRun("MUS101", 4096, 2048) +
                                 expected::cutting("MUS102") + expected::recognised(2, 'U');
    for (const char* lang : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        RunSetup setup;
        setup.standardOutput = ends[1];
        setup.errorToOutput = true;
        setup.environment = {{"LANG", lang}, {"LC_ALL", lang}};
        const ToolRun run = runTolvcut({ImageName}, scratch.path().string(), setup);
        ::close(ends[1]);  // less than a pipe holds: the program never waited
        std::string piped;
        char block[4096];
        for (ssize_t count; (count = ::read(ends[0], block, sizeof block)) > 0;) {
            piped.append(block, static_cast<std::size_t>(count));
        }
        ::close(ends[0]);
        EXPECT_EQ(piped, expectedText(expected));
        EXPECT_EQ(run.status, 0);

        // And a file: the same bytes.
        const ToolRun toFiles = redirected({ImageName}, lang);
        EXPECT_EQ(toFiles.out + toFiles.err,
                  expectedText(expected::recognised(1, 'A') + expected::cutting("DRIVER") +
                               expected::cutting("MUS100") + expected::cutting("MUS101") +
                               expected::cutting("MUS102") + expected::recognised(2, 'U') +
                               expected::shortRun("DRIVER", 1536, 1024) +
                               expected::shortRun("MUS101", 4096, 2048)));
    }
}

}  // namespace
