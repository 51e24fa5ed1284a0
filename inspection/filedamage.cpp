#include "inspection/filedamage.h"

#include "inspection/asciitext.h"

namespace d88info {

namespace {

// "COUNT NOUN: slot S R R what, what; slot ...", NOUN the singular or the
// plural by the count of records; empty for no entries.
std::string recordsSummary(const std::vector<RecordDamage>& entries, const char* one,
                           const char* many) {
    std::string records;
    std::size_t count = 0;
    // The entries of one record come one after another.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RecordDamage& entry = entries[i];
        if (i > 0 && entries[i - 1].offset == entry.offset) {
            records += concat(", ", entry.what);
            continue;
        }
        records +=
            concat(count++ == 0 ? "" : "; ", "slot ", entry.slot, " R ", entry.r, " ", entry.what);
    }
    if (count == 0) {
        return "";
    }
    return concat(count, " ", count == 1 ? one : many, ": ", records);
}

}  // namespace

std::string damageSummary(const std::vector<RecordDamage>& damage) {
    return recordsSummary(damage, "damaged record", "damaged records");
}

std::string markSummary(const std::vector<RecordDamage>& marks) {
    return recordsSummary(marks, "marked record", "marked records");
}

}  // namespace d88info
