#pragma once
// The bytes of an image file that a caller holds in memory already, read as
// the file would be: for the tests, the fuzzer and other tools that inspect
// images made or fetched in memory.

#include <cstring>

#include "inspection/filebytes.h"

namespace d88info {

class MemoryBytes final : public FileBytes {
public:
    // The bytes are the caller's and must outlive the reading.
    MemoryBytes(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }

    bool read(std::int64_t position, std::uint8_t* into, std::size_t count) override {
        if (count > 0) {
            std::memcpy(into, bytes_ + position, count);
        }
        return true;
    }

    const std::string& failure() const override { return none_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::string none_;
};

}  // namespace d88info
