#include "tests/toolrun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string programPath() {
    return environment("TOLVCUT_PROGRAM", TOLVCUT_PROGRAM);
}

std::string programArgv0() {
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

ToolRun runTolvcut(const std::vector<std::string>& arguments, const std::string& workDir) {
    // The launcher is a command line of words split at spaces.
    std::vector<std::string> command;
    std::istringstream launcher(environment("TOLVCUT_LAUNCHER", ""));
    for (std::string word; launcher >> word;) {
        command.push_back(word);
    }
    command.push_back(programPath());
    command.insert(command.end(), arguments.begin(), arguments.end());

    const std::string outPath = workDir + ".stdout";
    const std::string errPath = workDir + ".stderr";
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (std::string& word : command) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (waitpid(child, &wstatus, 0) != child) {
        throw std::runtime_error("waitpid failed");
    }
    ToolRun run;
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

ToolRun runOnImage(const ScratchDir& folder, const Bytes& image) {
    const std::string name = ".image.d88";
    folder.write(name, image);
    ToolRun run = runTolvcut({name}, folder.path().string());
    ::unlink(folder.file(name).c_str());
    return run;
}
