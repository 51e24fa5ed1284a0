#include "d88merge/recordpairing.h"

#include <algorithm>
#include <limits>

#include "image/d88image.h"
#include "inspection/addresskey.h"

namespace d88merge {

namespace {

using d88::SectorRecordInfo;
using d88info::addressKey;

// A track holds at most 65,535 records, so a repeat fits in 16 bits.
static_assert(d88::MaxRecordsPerTrack - 1 <= std::numeric_limits<std::uint16_t>::max(),
              "a record's repeat fits in 16 bits");

// A record's address and which repeat of it within its track it is (0 for
// the first), in one number: what pairs it with a record of another input.
constexpr std::uint64_t pairingKey(std::uint32_t address, std::uint32_t repeat) {
    return std::uint64_t{address} << 32 | repeat;
}

// Each record's repeat of its address into `repeats`, and the records'
// indices in the order of their keys into `order`. Sorted by address,
// repeats in stored order: each repeat's number is its place in its run of
// equal addresses, so the order by address is the order by key too.
void repeatsOf(const d88info::ListedRecords& records, std::vector<std::uint16_t>& repeats,
               std::vector<std::int32_t>& order) {
    order.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        order[i] = static_cast<std::int32_t>(i);
    }
    const auto address = [&](std::int32_t i) {
        return addressKey(records[static_cast<std::size_t>(i)]);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t x, std::int32_t y) { return address(x) < address(y); });
    repeats.resize(records.size());
    std::uint16_t repeat = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        repeat = i > 0 && address(order[i - 1]) == address(order[i])
                     ? static_cast<std::uint16_t>(repeat + 1)
                     : std::uint16_t{0};
        repeats[static_cast<std::size_t>(order[i])] = repeat;
    }
}

}  // namespace

std::uint64_t RecordPairing::keyOf(std::size_t input, std::size_t index) const {
    return pairingKey(addressKey((*(*tracks_)[input])[index]), repeats_[input][index]);
}

std::int32_t RecordPairing::find(std::size_t input, std::uint64_t key) const {
    const std::vector<std::int32_t>& order = order_[input];
    const auto at =
        std::lower_bound(order.begin(), order.end(), key, [&](std::int32_t i, std::uint64_t k) {
            return keyOf(input, static_cast<std::size_t>(i)) < k;
        });
    return at != order.end() && keyOf(input, static_cast<std::size_t>(*at)) == key ? *at : NoCopy;
}

void RecordPairing::pair(const SlotTracks& tracks, std::size_t base) {
    tracks_ = &tracks;
    inputs_ = tracks.size();
    repeats_.resize(inputs_);
    order_.resize(inputs_);
    taken_.resize(inputs_);
    for (std::size_t i = 0; i < inputs_; ++i) {
        repeats_[i].clear();
        order_[i].clear();
        if (tracks[i] != nullptr) {
            repeatsOf(*tracks[i], repeats_[i], order_[i]);
        }
        taken_[i].assign(repeats_[i].size(), false);
    }
    copies_.clear();
    copies_.reserve(repeats_[base].size() * inputs_);
    const auto pairAll = [&](std::uint64_t key) {
        for (std::size_t i = 0; i < inputs_; ++i) {
            const std::int32_t index = find(i, key);
            if (index != NoCopy) {
                taken_[i][static_cast<std::size_t>(index)] = true;
            }
            copies_.push_back(index);
        }
    };
    for (std::size_t j = 0; j < repeats_[base].size(); ++j) {
        pairAll(keyOf(base, j));
    }
    inBase_ = repeats_[base].size();
    for (std::size_t i = 0; i < inputs_; ++i) {
        for (std::size_t j = 0; j < repeats_[i].size(); ++j) {
            if (!taken_[i][j]) {
                pairAll(keyOf(i, j));
            }
        }
    }
    tracks_ = nullptr;
}

std::vector<PairedRecord> pairRecords(const SlotTracks& tracks, std::size_t base) {
    RecordPairing pairing;
    pairing.pair(tracks, base);
    std::vector<PairedRecord> paired(pairing.size());
    for (std::size_t k = 0; k < paired.size(); ++k) {
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            paired[k].copies.push_back(pairing.copy(k, i));
        }
        paired[k].inBase = pairing.inBase(k);
    }
    return paired;
}

}  // namespace d88merge
