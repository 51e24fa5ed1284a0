#pragma once
// File names on Windows: the programs hold them in UTF-8 and open every file
// by its UTF-16 name, so that any name Windows can hold works whatever the
// ANSI code page.

#ifdef _WIN32
#include <cwchar>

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

// Calls `run` with the command line that wmain takes, `argc` arguments in
// UTF-16, made UTF-8, and returns what it returns. The narrow argv would hold
// only what the ANSI code page can, and a name outside it would become "?";
// in UTF-8 the programs' file calls turn it back into UTF-16 whole.
int runWithUtf8Arguments(int argc, wchar_t* argv[], int (*run)(int argc, char* argv[]));
#endif
