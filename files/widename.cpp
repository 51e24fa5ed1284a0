/*
 * Converts names and arguments between UTF-8 and UTF-16, passing -1 as the length so that the
 * terminating zero is converted and counted too.
 */
#include "files/widename.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

WideName::WideName(const char* name) {
    // With this flag bad UTF-8 fails instead of being replaced, which could name another file.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide_, MaxWideName) == 0) {
        wide_[0] = L'\0';
    }
}

bool argumentInUtf8(const wchar_t* argument, char* utf8, int capacity) {
    return WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8, capacity, nullptr, nullptr) > 0;
}

int runWithUtf8Arguments(int argc, wchar_t* argv[], int (*run)(int argc, char* argv[])) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // "abc" gives length 4, cut to 3 below; a failed conversion gives 0 and becomes an empty
        // argument, so argc still matches.
        std::string argument(length > 0 ? static_cast<std::size_t>(length) : 1u, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
        argument.resize(argument.size() - 1);  // the terminating zero
        arguments.push_back(std::move(argument));
    }
    std::vector<char*> narrow;
    // Pointers are taken only once the vector is complete, since its growth can move the strings.
    for (std::string& argument : arguments) {
        narrow.push_back(argument.data());
    }
    narrow.push_back(nullptr);
    return run(argc, narrow.data());
}
#endif
