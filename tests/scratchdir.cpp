/*
 * Gives a test its own folder under the test temp directory, and helpers that fill it and read it
 * back. The constructor clears and creates the folder and the destructor deletes it, so paths
 * taken from it hold only while the object lives. The device helper works apart from that, on
 * whatever path it is given.
 */
#include "tests/scratchdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDir::ScratchDir() {
    // Null outside a running test; the name then ends after the process id.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Several suites run the same tests at once (plain, under Valgrind, under
    // Wine): the process id keeps their folders apart.
    std::string name = "tolvcut-" + std::to_string(::getpid()) + "-";
    if (test != nullptr) {
        name += std::string(test->test_suite_name()) + "-" + test->name();
    }
    // Parameterised tests have slashes in their names, which would otherwise make nested folders.
    for (char& ch : name) {
        if (ch == '/') {
            ch = '_';
        }
    }
    path_ = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // With an error_code a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const Bytes& bytes) const {
    const std::string target = file(name);
    if (!saveBytes(target, bytes)) {
        throw std::runtime_error("cannot write " + target);
    }
    return target;
}

std::map<std::string, Bytes> ScratchDir::files() const {
    std::map<std::string, Bytes> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        if (entry.is_regular_file()) {
            found[entry.path().filename().string()] = readFile(entry.path());
        }
    }
    return found;
}

Bytes readFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives empty Bytes, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool makeDeviceNode(const std::filesystem::path& path, DeviceNode device) {
    // Linux's memory devices: 1,3 is the null device, 1,7 the full one.
    constexpr unsigned MemoryDevices = 1;
    const unsigned minor = device == DeviceNode::Null ? 3 : 7;
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(MemoryDevices, minor)) != 0) {
        return false;
    }
    // Where the file system is mounted nodev, mknod can succeed and only the open fails; the node
    // is then removed again.
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    if (descriptor < 0) {
        ::unlink(path.c_str());
        return false;
    }
    ::close(descriptor);
    return true;
}
