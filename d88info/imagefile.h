#pragma once
// A whole image file in memory, where the reader then works on it without a
// system call per operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d88info {

class ImageFile {
public:
    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Loads the file at `path`. On failure returns false and says why in
    // `error`: the system's reason (also when there is not the memory to
    // read it), or that the file is larger than the reader can address.
    bool load(const std::string& path, std::string& error);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    bool map(int descriptor, std::size_t size);
    bool readAll(const std::string& path, std::string& error);

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // when the file is mapped rather than read
    std::vector<std::uint8_t> bytes_;
};

}  // namespace d88info
