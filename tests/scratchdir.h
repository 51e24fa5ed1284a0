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

// The devices a test writes to, made as nodes of their own: a test never
// writes through the system's /dev/null or /dev/full, which a fault in the
// program (a file renamed over its target) would replace for every other
// program on the machine.
enum class DeviceNode { Null, Full };

// Makes `device` at `path` (in a scratch folder) and checks that it opens
// for writing. False where it cannot (not root, or a file system that
// allows no devices): the test that needs it is then skipped.
bool makeDeviceNode(const std::filesystem::path& path, DeviceNode device);
