#include "inspection/filedamage.h"

#include "inspection/asciitext.h"

namespace d88info {

std::string damageSummary(const std::vector<RecordDamage>& damage) {
    std::string records;
    std::size_t count = 0;
    // The entries of one record come one after another.
    for (std::size_t i = 0; i < damage.size(); ++i) {
        const RecordDamage& entry = damage[i];
        if (i > 0 && damage[i - 1].offset == entry.offset) {
            records += concat(", ", entry.what);
            continue;
        }
        records +=
            concat(count++ == 0 ? "" : "; ", "slot ", entry.slot, " R ", entry.r, " ", entry.what);
    }
    if (count == 0) {
        return "";
    }
    return concat(count, count == 1 ? " damaged record: " : " damaged records: ", records);
}

}  // namespace d88info
