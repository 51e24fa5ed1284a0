#pragma once
// Where a D88Image reads its image from when the caller holds the file its
// own way (D88Image::openSource): a program that keeps part of the file in
// memory, a window over it, lends the reader what it holds and reads the
// rest for it. The reader's rules stay the same; only where the bytes come
// from differs, as between a file opened by name and bytes in memory.

#include <cstddef>
#include <cstdint>

namespace d88 {

// Bytes a source holds in memory, from a position on.
struct HeldBytes {
    const std::uint8_t* bytes;  // null when the source holds nothing there
    std::size_t length;
};

class ByteSource {
public:
    // The bytes from file offset `position` on, at least `count` of them and
    // as many more as the source holds after them; fewer than `count` only
    // where the file ends after them, which the reader then takes for the
    // end of the image; {nullptr, 0} where it does not hold them. The source
    // may read the file to hold them. What it lent before may move or go:
    // the bytes lent last are valid until the next call of held().
    virtual HeldBytes held(std::int64_t position, std::size_t count) = 0;

    // Copies up to `count` bytes of the file from `position` into `dst` and
    // returns how many the file holds there: fewer at its end. A read that
    // fails counts as the end; the source keeps why, for its owner to say.
    // It leaves what held() lent in place.
    virtual std::size_t read(std::int64_t position, std::uint8_t* dst, std::size_t count) = 0;

protected:
    ~ByteSource() = default;
};

}  // namespace d88
