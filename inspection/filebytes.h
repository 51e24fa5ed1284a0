#pragma once
// The bytes of an image file, read at positions: the file itself
// (imagefile.h), or bytes that a caller holds already (memorybytes.h). The
// inspection reads them through one window (imagewindow.h), a disk at a
// time, and never holds the whole file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace d88info {

class FileBytes {
public:
    virtual ~FileBytes() = default;

    // The file's size when it was opened. Nothing past it is read: a file
    // that grows meanwhile is read as it was.
    virtual std::int64_t size() const = 0;

    // Reads the `count` bytes at `position`, which lie within size(), into
    // `into`. False when they cannot all be read: the file changed while
    // being read, or the device failed; failure() then says which. After a
    // failure every read fails, so that nothing read afterwards is taken
    // for the file's bytes.
    virtual bool read(std::int64_t position, std::uint8_t* into, std::size_t count) = 0;

    // Why the first read that failed did, a phrase to follow the path in a
    // message ("cannot read: ..."); empty while none has.
    virtual const std::string& failure() const = 0;
};

}  // namespace d88info
