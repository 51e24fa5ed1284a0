#pragma once
// File names as the program holds them: the bytes of the command line on
// POSIX systems; UTF-8 on Windows, where the command line is taken as UTF-16
// and every file is opened by its UTF-16 name (files/widename.h), so that any
// name Windows can hold works whatever the ANSI code page.

#ifdef _WIN32
#include "files/widename.h"
#endif

// `name` as the messages show it. The messages are Shift_JIS: on Windows the
// name is converted to code page 932, with '?' for each character that code
// page cannot hold. Elsewhere the name's own bytes. The text lives until the
// next call.
const char* nameForMessages(const char* name);
