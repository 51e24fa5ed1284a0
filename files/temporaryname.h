#pragma once
// The name of a temporary file written beside the file it is to replace:
// ".NAME.<pid>.<n>.tmp", hidden, and the program's own by its process id,
// so that a signal's removal of it never touches another's file. Where that
// is longer than a folder's entry may be, ".PROGRAM.<pid>.<n>.tmp".

#include <cstddef>

// What a path is held in, and how many temporary names are tried before the
// folder counts as having no free one.
constexpr std::size_t PathCapacity = 4096;
constexpr int TemporaryNameAttempts = 100;

// Attempt `attempt` (0, 1, ...) at a temporary name beside `target`, written
// into the `capacity` bytes at `name`; `program` names the shorter form.
// Returns 0, or ENAMETOOLONG where the name does not fit.
int formTemporaryName(char* name, std::size_t capacity, const char* target, const char* program,
                      int attempt);

// Where the last component of `path` starts: after its last separator.
const char* baseNameOf(const char* path);

// 0 where snprintf's `length` fitted into `capacity` bytes, else ENAMETOOLONG.
int checkedPathLength(int length, std::size_t capacity);
