#include "tolvcut/filenames.h"

#ifdef _WIN32
#include <windows.h>

namespace {

constexpr UINT ShiftJis = 932;

// A UTF-16 unit becomes at most two bytes of code page 932.
char messageText[2 * MaxWideName];

}  // namespace

const char* nameForMessages(const char* name) {
    const WideName wide(name);
    // No best-fit mapping: a character the code page lacks is shown as '?',
    // not as a look-alike that names another file.
    const int length = WideCharToMultiByte(ShiftJis, WC_NO_BEST_FIT_CHARS, wide.get(), -1,
                                           messageText, sizeof messageText, "?", nullptr);
    return length > 0 ? messageText : name;
}

#else

const char* nameForMessages(const char* name) {
    return name;
}

#endif
