#pragma once
// The entry of a program that takes its command line in UTF-8 on every
// system: programentry.cpp holds main, and on Windows wmain, which takes the
// command line in UTF-16 and hands it on in UTF-8 (widename.h), and calls
// the program's own runProgram. Linked into a program as an object of its
// own (the CMake target program_entry), never through a library archive,
// where a test's main would meet it.

// The program proper: what main returns.
int runProgram(int argc, char* argv[]);
