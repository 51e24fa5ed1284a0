// d88info: shows what is in D88 disk image files, and whether and why tolvcut
// cuts files from each disk.

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "d88info/commandline.h"
#include "d88info/program.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

int run(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader that goes away (`d88info x.d88 | head -1`) is a report that
    // cannot be written, said and counted as any other, and not a signal
    // that ends the program in silence.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A copy of a stream that meets the limit on the size of files (ulimit
    // -f) is a file that cannot be read, said as any other, not a signal
    // that ends the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    d88info::Options options;
    if (const std::optional<int> status = d88info::parseCommandLine(argc, argv, options)) {
        return *status;
    }
    if (options.compare) {
        return d88info::compareFiles(options.images[0], options.images[1], options);
    }
    int status = d88info::Clean;
    d88info::Output output;
    for (const std::string& image : options.images) {
        status = d88info::worseStatus(status, d88info::reportOnFile(image, options, output));
        if (output.failed) {
            break;  // the reports of the other files would have nowhere to go
        }
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its command line in UTF-16; the narrow argv holds
// only what the ANSI code page can, and a name outside it becomes "?". The
// arguments go on as UTF-8, which the image file turns back into UTF-16 to
// open the file, and which the JSON report carries as the name's bytes.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(length > 0 ? static_cast<std::size_t>(length) : 1u, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
        argument.resize(argument.size() - 1);  // the terminating zero
        arguments.push_back(std::move(argument));
    }
    std::vector<char*> narrow;
    for (std::string& argument : arguments) {
        narrow.push_back(argument.data());
    }
    narrow.push_back(nullptr);
    return run(argc, narrow.data());
}
#else
int main(int argc, char* argv[]) {
    return run(argc, argv);
}
#endif
