// d88merge: several dumps of the same D88 disks, each damaged in other
// sectors, merged into one image, record by record.

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "d88merge/commandline.h"
#include "d88merge/program.h"
#include "driver/unfinishedfile.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

int run(int argc, char* argv[]) {
#ifdef SIGPIPE
    // A reader of the report that goes away is a report that cannot be
    // written, said as any other, not a signal that ends the program in
    // silence.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A merged image that meets the limit on the size of files (ulimit -f)
    // is an output that cannot be written, said as any other.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A signal that ends the program removes the half-written merged image.
    removeUnfinishedFileOnSignals();
    d88merge::Options options;
    if (const std::optional<int> status = d88merge::parseCommandLine(argc, argv, options)) {
        return *status;
    }
    return d88merge::mergeFiles(options);
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its command line in UTF-16; the arguments go on
// as UTF-8, which the files' calls turn back into UTF-16.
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
