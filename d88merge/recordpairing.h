#pragma once
// The records of one track slot of several inputs, paired as d88info's
// comparison pairs two: by address (C, H, R, N), the first record of an
// address in one input with the first of that address in another, the
// second with the second where an address repeats. Neither the order of the
// records nor their other fields are compared.
//
// The merged track has the base input's records in the base's order; the
// records the base lacks follow, in the order of the first input that holds
// them (inputs in their order), each once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/d88layout.h"

namespace d88merge {

// One record of the merged track: the index of its copy in each input's
// records, or NoCopy where the input lacks it.
constexpr std::int32_t NoCopy = -1;

struct PairedRecord {
    std::vector<std::int32_t> copies;  // by input
    bool inBase;
};

// Pairs the records of one slot. `tracks` holds, for each input, its
// records of the slot, or null where the input lacks the track; `base` is
// an input whose track is there.
std::vector<PairedRecord> pairRecords(
    const std::vector<const std::vector<d88::SectorRecordInfo>*>& tracks, std::size_t base);

}  // namespace d88merge
