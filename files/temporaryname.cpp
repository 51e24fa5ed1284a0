/*
 * Builds temporary names in the target's own folder: baseNameOf splits the path, snprintf formats
 * the name, and checkedPathLength turns the returned length into an error code.
 */
#include "files/temporaryname.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/filecalls.h"

namespace {

// The longest name of one entry of a folder that file systems take, in bytes.
constexpr std::size_t LongestEntryName = 255;

}  // namespace

int checkedPathLength(int length, std::size_t capacity) {
    // snprintf's length leaves out the terminating zero, so a length equal to the capacity was
    // already cut short.
    return length < 0 || static_cast<std::size_t>(length) >= capacity ? ENAMETOOLONG : 0;
}

const char* baseNameOf(const char* path) {
    const char* base = path + std::strlen(path);
    // A path without a separator stops at its start, which makes folderLength 0.
    while (base != path && !isDirectorySeparator(base[-1])) {
        --base;
    }
    return base;
}

int formTemporaryName(char* name, std::size_t capacity, const char* target, const char* program,
                      int attempt) {
    const char* base = baseNameOf(target);
    const int folderLength = static_cast<int>(base - target);
    const int length = std::snprintf(name, capacity, "%.*s.%s.%ld.%d.tmp", folderLength, target,
                                     base, processId(), attempt);
    // Only the entry counts against the limit, not its folder: for "out/a.d88", folderLength is 4.
    if (length >= 0 && static_cast<std::size_t>(length - folderLength) <= LongestEntryName) {
        return checkedPathLength(length, capacity);
    }
    return checkedPathLength(std::snprintf(name, capacity, "%.*s.%s.%ld.%d.tmp", folderLength,
                                           target, program, processId(), attempt),
                             capacity);
}
