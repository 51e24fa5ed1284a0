/*
 * Runs a program in a child process, behind the launcher if one is set, and collects its output
 * and exit status. runOnImage and runTolvcut lead to runProgram, which is startProgram followed by
 * finishProgram. These two share no object: both derive the capture files' names from workDir, so
 * they need the same workDir, and a folder can serve one run at a time. Environment variables
 * choose the programs, the launcher and the line ends.
 */
#include "tests/toolrun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// A suite that starts another program has no tolvcut of its own, and only
// d88info's suites know where d88info is.
#ifndef TOLVCUT_PROGRAM
#define TOLVCUT_PROGRAM ""
#endif
#ifndef D88INFO_PROGRAM
#define D88INFO_PROGRAM ""
#endif
#ifndef D88MERGE_PROGRAM
#define D88MERGE_PROGRAM ""
#endif

namespace {

// A variable that is set but empty counts as unset. The fallback must not be null, as a string is
// built from it.
std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A missing file reads as "", which is why the captured text is empty when a stream was sent
// elsewhere.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string programPath() {
    return environment("TOLVCUT_PROGRAM", TOLVCUT_PROGRAM);
}

std::string d88infoPath() {
    return environment("D88INFO_PROGRAM", D88INFO_PROGRAM);
}

std::string d88mergePath() {
    return environment("D88MERGE_PROGRAM", D88MERGE_PROGRAM);
}

std::string unixText(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string programArgv0() {
    // The temporary string of programPath lives until the call has returned its own copy, so the
    // pointer stays valid long enough.
    return environment("TOLVCUT_ARGV0", programPath().c_str());
}

std::string expectedText(const std::string& text) {
    if (environment("TOLVCUT_NEWLINE", "lf") != "crlf") {
        return text;
    }
    std::string converted;
    for (char ch : text) {
        if (ch == '\n') {
            converted += '\r';
        }
        converted += ch;
    }
    return converted;
}

std::string launcherName() {
    std::istringstream launcher(environment("TOLVCUT_LAUNCHER", ""));
    std::string first;
    launcher >> first;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // word. "/usr/bin/wine" gives "wine".
    return first.substr(first.find_last_of('/') + 1);
}

ToolRun runTolvcut(const std::vector<std::string>& arguments, const std::string& workDir,
                   const RunSetup& setup) {
    return runProgram(programPath(), programArgv0(), arguments, workDir, setup);
}

ToolRun runProgram(const std::string& program, const std::string& argv0,
                   const std::vector<std::string>& arguments, const std::string& workDir,
                   const RunSetup& setup) {
    return finishProgram(startProgram(program, argv0, arguments, workDir, setup), workDir);
}

int startProgram(const std::string& program, const std::string& argv0,
                 const std::vector<std::string>& arguments, const std::string& workDir,
                 const RunSetup& setup) {
    // The launcher is a command line of words split at spaces.
    std::vector<std::string> command;
    std::istringstream launcher(environment("TOLVCUT_LAUNCHER", ""));
    for (std::string word; launcher >> word;) {
        command.push_back(word);
    }
    // Here cmd opens the output file, so the whole call is one command line, such as "ARGV0 a.d88
    // > out.txt". Words are joined by spaces without quotes, so none may contain a space.
    if (!setup.outputFile.empty() && launcherName() == "wine") {
        std::string line = argv0;
        for (const std::string& argument : arguments) {
            line += " " + argument;
        }
        const std::string redirection = setup.appendOutput ? " >> " : " > ";
        command.insert(command.end(), {"cmd", "/c", line + redirection + setup.outputFile});
    } else {
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
    }

    // The suffix is added to the folder's own name: "/tmp/x" gives "/tmp/x.stdout", beside the
    // folder and not among its files. workDir must be absolute, because the child opens these
    // paths after chdir while the parent reads them from its own directory.
    const std::string outPath = workDir + ".stdout";
    const std::string errPath = workDir + ".stderr";
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // The tests run with one thread, so the child may do more than
        // async-signal-safe calls before exec.
        const int in =
            setup.standardInput >= 0 ? setup.standardInput : ::open("/dev/null", O_RDONLY);
        // Done before the output is opened, so that a relative outputFile lands in the work
        // folder. The child leaves by _exit, which does not flush stdio buffers copied from the
        // parent.
        if (chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        // Under Wine cmd does the redirection, so its own standard output goes to the capture
        // file. A given standardOutput descriptor wins over outputFile.
        const bool redirected = !setup.outputFile.empty() && launcherName() != "wine";
        const int redirection = setup.appendOutput ? O_APPEND : O_TRUNC;
        const int out = setup.standardOutput >= 0 ? setup.standardOutput
                        : redirected
                            ? ::open(setup.outputFile.c_str(), O_WRONLY | O_CREAT | redirection, 0644)
                            : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sharing one descriptor gives both streams one file position, so neither overwrites the
        // other's text.
        const int err = setup.errorToOutput         ? out
                        : setup.standardError >= 0 ? setup.standardError
                                                   : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(127);
        }
        if (setup.outputClosed) {
            ::close(1);
        }
        // The program starts with the signals' usual actions, whatever this
        // process ignores.
        std::signal(SIGPIPE, SIG_DFL);
        // exec resets handled signals but leaves ignored ones ignored, so the defaults must be
        // restored here.
        std::signal(SIGXFSZ, SIG_DFL);
        for (const auto& [name, value] : setup.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (setup.inChild) {
            setup.inChild();
        }
        std::vector<char*> argv;
        for (std::string& word : command) {
            argv.push_back(word.data());
        }
        // execvp needs the closing null. The pointers lead into the strings of command, which must
        // not change from here on.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return static_cast<int>(child);
}

ToolRun finishProgram(int pid, const std::string& workDir) {
    const pid_t child = static_cast<pid_t>(pid);
    const std::string outPath = workDir + ".stdout";
    const std::string errPath = workDir + ".stderr";
    int wstatus = 0;
    // Waiting comes before reading, since the files are complete only once the program has ended.
    if (waitpid(child, &wstatus, 0) != child) {
        throw std::runtime_error("waitpid failed");
    }
    ToolRun run;
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    // Follows the shell's convention: a program killed by signal 9 gives 137.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.pid = static_cast<int>(child);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

ToolRun runOnImage(const ScratchDir& folder, const Bytes& image, const RunSetup& setup) {
    const std::string name = ".image.d88";
    // The bare name works as an argument because the program starts inside the folder.
    folder.write(name, image);
    ToolRun run = runTolvcut({name}, folder.path().string(), setup);
    ::unlink(folder.file(name).c_str());
    return run;
}
