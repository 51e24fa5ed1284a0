/*
 * Compiles one entry point per system; either way the exit status is runProgram's result.
 */
#include "files/programentry.h"

#ifdef _WIN32
#include "files/widename.h"

int wmain(int argc, wchar_t* argv[]) {
    return runWithUtf8Arguments(argc, argv, runProgram);
}
#else
int main(int argc, char* argv[]) {
    return runProgram(argc, argv);
}
#endif
