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
#include "inspection/listedrecords.h"

namespace d88merge {

// One record of the merged track: the index of its copy in each input's
// records, or NoCopy where the input lacks it.
constexpr std::int32_t NoCopy = -1;

// The records of one slot of every input, as each input's report holds
// them (a view: a track listed under a lower slot is not copied out), or
// null where the input lacks the track.
using SlotTracks = std::vector<const d88info::ListedRecords*>;

// The pairing of one slot, held flat: a row of copy indices a merged record,
// with no allocation a record, and its working lists kept from one slot to
// the next, for a track may hold 65,535 records and a disk 164 slots of them.
class RecordPairing {
public:
    // Pairs the records of `tracks`; `base` is an input whose track is there.
    void pair(const SlotTracks& tracks, std::size_t base);

    // The records of the merged track.
    std::size_t size() const { return inputs_ == 0 ? 0 : copies_.size() / inputs_; }
    // The index of merged record `record`'s copy in input `input`'s records,
    // or NoCopy.
    std::int32_t copy(std::size_t record, std::size_t input) const {
        return copies_[record * inputs_ + input];
    }
    // Whether the base holds the record: the base's records come first.
    bool inBase(std::size_t record) const { return record < inBase_; }

private:
    std::size_t inputs_ = 0;
    std::size_t inBase_ = 0;
    std::vector<std::int32_t> copies_;  // by record, then by input
    // The pairing key of input `input`'s record `index`.
    std::uint64_t keyOf(std::size_t input, std::size_t index) const;
    // Input `input`'s record of key `key`, or NoCopy.
    std::int32_t find(std::size_t input, std::uint64_t key) const;

    const SlotTracks* tracks_ = nullptr;
    // By input: which repeat of its address within the track each record
    // is, the records' indices in the order of their keys, and whether each
    // is paired already.
    std::vector<std::vector<std::uint16_t>> repeats_;
    std::vector<std::vector<std::int32_t>> order_;
    std::vector<std::vector<bool>> taken_;
};

struct PairedRecord {
    std::vector<std::int32_t> copies;  // by input
    bool inBase;
};

// The pairing of one slot as a list of records, each with its copies.
std::vector<PairedRecord> pairRecords(const SlotTracks& tracks, std::size_t base);

}  // namespace d88merge
