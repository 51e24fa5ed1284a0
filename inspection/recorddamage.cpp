/*
 * Turns one record header into report entries: a failed-read status and a size disagreement go to
 * the damage list, a deleted mark to the marks list. Both functions only append, so one vector can
 * gather the entries of many records.
 */
#include "inspection/recorddamage.h"

#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"

namespace d88info {

void addHeaderDamage(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                     std::vector<RecordDamage>& damage) {
    const auto add = [&](ProblemCode code, std::string what) {
        damage.push_back(RecordDamage{slot, record.r, index, record.offset, code, std::move(what)});
    };
    if (d88::readFailed(record.status)) {
        const char* name = statusName(record.status);
        // A status without a name still gets an entry, with its value in hex.
        add(ProblemCode::SectorStatus,
            name != nullptr ? std::string(name) : concat("status ", hexByte(record.status)));
    }
    // Checked whatever the status was, so one record can give two entries. A data size of 128 with
    // N 1 reads "data size 128 for 256".
    if (!d88::dataSizeFitsSizeCode(record.dataSize, record.n)) {
        // A size code above the largest names a size no data size can say.
        add(ProblemCode::SizeMismatch,
            record.n > LargestSizeCode
                ? concat("data size ", record.dataSize, " for size code ", record.n)
                : concat("data size ", record.dataSize, " for ", d88::SectorSizeUnit << record.n));
    }
}

void addHeaderMarks(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                    std::vector<RecordDamage>& marks) {
    if (d88::isDeletedMark(record)) {
        marks.push_back(RecordDamage{slot, record.r, index, record.offset, ProblemCode::DeletedData,
                                     "deleted data"});
    }
}

}  // namespace d88info
