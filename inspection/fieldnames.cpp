/*
 * Turns coded D88 bytes into readable names by searching small constant tables through one shared
 * nameOf, which returns null for a value its table lacks.
 */
#include "inspection/fieldnames.h"

#include <cstddef>

namespace d88info {

namespace {

struct ByteName {
    int byte;
    const char* name;
};

// clang-format off
const ByteName MediaNames[] = {
    {0x00, "2D"},
    {0x10, "2DD"},
    {0x20, "2HD"},
    {0x30, "1D"},
    {0x40, "1DD"},
};

const ByteName DensityNames[] = {
    {DoubleDensityByte, "double density (MFM)"},
    {SingleDensityByte, "single density (FM)"},
};

const ByteName StatusNames[] = {
    {0x00, "normal"},
    {DeletedMarkStatus, "deleted mark"},
    {0xA0, "ID CRC error"},
    {0xB0, "data CRC error"},
    {0xE0, "no address mark"},
    {0xF0, "no data mark"},
};
// clang-format on

template <std::size_t Size>
const char* nameOf(const ByteName (&names)[Size], int byte) {
    // Compares as int, so a value outside a byte's range, such as -1, simply matches no row.
    for (const ByteName& entry : names) {
        if (entry.byte == byte) {
            return entry.name;
        }
    }
    return nullptr;
}

}  // namespace

const char* mediaName(int mediaByte) {
    return nameOf(MediaNames, mediaByte);
}

const char* statusName(int statusByte) {
    return nameOf(StatusNames, statusByte);
}

const char* densityName(int densityByte) {
    // 0x40 gives the FM name; 0x10 has no row here, so "unknown" replaces the null and callers
    // need not test for it.
    const char* name = nameOf(DensityNames, densityByte);
    return name != nullptr ? name : "unknown";
}

}  // namespace d88info
