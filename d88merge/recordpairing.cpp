#include "d88merge/recordpairing.h"

#include <algorithm>

#include "inspection/addresskey.h"

namespace d88merge {

namespace {

using d88::SectorRecordInfo;
using d88info::addressKey;

// A record's address and which repeat of it within its track it is (0 for
// the first), in one number: what pairs it with a record of another input.
// A track holds at most 65,535 records, so the repeat fits in 32 bits.
constexpr std::uint64_t pairingKey(std::uint32_t address, std::uint32_t repeat) {
    return std::uint64_t{address} << 32 | repeat;
}

// The pairing keys of `records` into `keys`, and their indices in the order
// of their keys into `order`. Sorted by address, repeats in stored order:
// each repeat's number is its place in its run of equal addresses, so the
// order by address is the order by key too.
void keysOf(const std::vector<SectorRecordInfo>& records, std::vector<std::uint64_t>& keys,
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
    keys.resize(records.size());
    std::uint32_t repeat = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        repeat = i > 0 && address(order[i - 1]) == address(order[i]) ? repeat + 1 : 0;
        keys[static_cast<std::size_t>(order[i])] = pairingKey(address(order[i]), repeat);
    }
}

std::int32_t find(const std::vector<std::uint64_t>& keys, const std::vector<std::int32_t>& order,
                  std::uint64_t key) {
    const auto at = std::lower_bound(
        order.begin(), order.end(), key,
        [&](std::int32_t i, std::uint64_t k) { return keys[static_cast<std::size_t>(i)] < k; });
    return at != order.end() && keys[static_cast<std::size_t>(*at)] == key ? *at : NoCopy;
}

}  // namespace

void RecordPairing::pair(const SlotTracks& tracks, std::size_t base) {
    inputs_ = tracks.size();
    keys_.resize(inputs_);
    order_.resize(inputs_);
    taken_.resize(inputs_);
    for (std::size_t i = 0; i < inputs_; ++i) {
        keys_[i].clear();
        order_[i].clear();
        if (tracks[i] != nullptr) {
            keysOf(*tracks[i], keys_[i], order_[i]);
        }
        taken_[i].assign(keys_[i].size(), false);
    }
    copies_.clear();
    copies_.reserve(keys_[base].size() * inputs_);
    const auto pairAll = [&](std::uint64_t key) {
        for (std::size_t i = 0; i < inputs_; ++i) {
            const std::int32_t index = find(keys_[i], order_[i], key);
            if (index != NoCopy) {
                taken_[i][static_cast<std::size_t>(index)] = true;
            }
            copies_.push_back(index);
        }
    };
    for (const std::uint64_t key : keys_[base]) {
        pairAll(key);
    }
    inBase_ = keys_[base].size();
    for (std::size_t i = 0; i < inputs_; ++i) {
        for (std::size_t j = 0; j < keys_[i].size(); ++j) {
            if (!taken_[i][j]) {
                pairAll(keys_[i][j]);
            }
        }
    }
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
