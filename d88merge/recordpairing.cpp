#include "d88merge/recordpairing.h"

#include <algorithm>
#include <utility>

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

// The pairing keys of a track's records, each with its index, sorted by key
// for the look-ups.
struct KeyedRecord {
    std::uint64_t key;
    std::int32_t index;
};

std::vector<std::uint64_t> keysOf(const std::vector<SectorRecordInfo>& records) {
    std::vector<std::uint64_t> keys(records.size());
    std::vector<std::pair<std::uint32_t, std::size_t>> order(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        order[i] = {addressKey(records[i]), i};
    }
    // Sorted by address, repeats in stored order: each repeat's number is
    // its place in its run of equal addresses.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::uint32_t repeat = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        repeat = i > 0 && order[i - 1].first == order[i].first ? repeat + 1 : 0;
        keys[order[i].second] = pairingKey(order[i].first, repeat);
    }
    return keys;
}

std::vector<KeyedRecord> sortedKeys(const std::vector<std::uint64_t>& keys) {
    std::vector<KeyedRecord> sorted(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        sorted[i] = KeyedRecord{keys[i], static_cast<std::int32_t>(i)};
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const KeyedRecord& x, const KeyedRecord& y) { return x.key < y.key; });
    return sorted;
}

std::int32_t find(const std::vector<KeyedRecord>& sorted, std::uint64_t key) {
    const auto at =
        std::lower_bound(sorted.begin(), sorted.end(), key,
                         [](const KeyedRecord& x, std::uint64_t k) { return x.key < k; });
    return at != sorted.end() && at->key == key ? at->index : NoCopy;
}

}  // namespace

std::vector<PairedRecord> pairRecords(
    const std::vector<const std::vector<SectorRecordInfo>*>& tracks, std::size_t base) {
    const std::size_t inputs = tracks.size();
    std::vector<std::vector<std::uint64_t>> keys(inputs);
    std::vector<std::vector<KeyedRecord>> sorted(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
        if (tracks[i] != nullptr) {
            keys[i] = keysOf(*tracks[i]);
            sorted[i] = sortedKeys(keys[i]);
        }
    }
    std::vector<PairedRecord> paired;
    paired.reserve(keys[base].size());
    // Whether each input's record is paired already.
    std::vector<std::vector<bool>> taken(inputs);
    for (std::size_t i = 0; i < inputs; ++i) {
        taken[i].assign(keys[i].size(), false);
    }
    const auto pairAll = [&](std::uint64_t key, bool inBase) {
        PairedRecord record{std::vector<std::int32_t>(inputs, NoCopy), inBase};
        for (std::size_t i = 0; i < inputs; ++i) {
            if (tracks[i] == nullptr) {
                continue;
            }
            const std::int32_t index = find(sorted[i], key);
            if (index != NoCopy) {
                record.copies[i] = index;
                taken[i][static_cast<std::size_t>(index)] = true;
            }
        }
        paired.push_back(std::move(record));
    };
    for (const std::uint64_t key : keys[base]) {
        pairAll(key, true);
    }
    for (std::size_t i = 0; i < inputs; ++i) {
        for (std::size_t j = 0; j < keys[i].size(); ++j) {
            if (!taken[i][j]) {
                pairAll(keys[i][j], false);
            }
        }
    }
    return paired;
}

}  // namespace d88merge
