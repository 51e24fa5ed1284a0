#pragma once
// Little-endian fields composed from their bytes by shifts, never by reading
// memory through a wider type, so the result is the same on any host.

#include <cstdint>

namespace d88 {

constexpr std::uint16_t readLE16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

constexpr std::uint32_t readLE32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace d88
