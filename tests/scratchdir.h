#pragma once
// A fresh, empty folder for one test, removed with everything in it when the
// test ends.

#include <filesystem>
#include <map>
#include <string>

#include "tools/d88writer.h"

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Writes `bytes` to the file `name` in the folder and returns its path.
    std::string write(const std::string& name, const Bytes& bytes) const;

    // Every regular file in the folder, by name, with its contents.
    std::map<std::string, Bytes> files() const;

private:
    std::filesystem::path path_;
};

Bytes readFile(const std::filesystem::path& path);
