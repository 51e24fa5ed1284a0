#pragma once
// File names as the program holds them: the bytes of the command line on
// POSIX systems; UTF-8 on Windows, where the command line is taken as UTF-16
// and every file is opened by its UTF-16 name, so that any name Windows can
// hold works whatever the ANSI code page.

#ifdef _WIN32
#include <cwchar>
#endif

// `name` as the messages show it. The messages are Shift_JIS: on Windows the
// name is converted to code page 932, with '?' for each character that code
// page cannot hold. Elsewhere the name's own bytes. The text lives until the
// next call.
const char* nameForMessages(const char* name);

#ifdef _WIN32
// The longest name Windows takes, in UTF-16 units, with its terminating zero.
constexpr int MaxWideName = 32768;

// A UTF-8 name in UTF-16, for the wide file calls: empty when the name is
// not UTF-8 or too long, which no file call then finds.
class WideName {
public:
    explicit WideName(const char* name);
    const wchar_t* get() const { return wide_; }

private:
    wchar_t wide_[MaxWideName];
};

// Converts a UTF-16 argument to UTF-8 into `utf8`, which holds `capacity`
// bytes. False when it does not fit.
bool argumentInUtf8(const wchar_t* argument, char* utf8, int capacity);
#endif
