#include "inspection/recorddamage.h"

#include "inspection/asciitext.h"
#include "inspection/fieldnames.h"

namespace d88info {

void addHeaderDamage(const d88::SectorRecordInfo& record, std::int32_t slot, std::int32_t index,
                     std::vector<RecordDamage>& damage) {
    const auto add = [&](ProblemCode code, std::string what) {
        damage.push_back(RecordDamage{slot, record.r, index, record.offset, code, std::move(what)});
    };
    if (record.status != 0 && record.status != DeletedMarkStatus) {
        const char* name = statusName(record.status);
        add(ProblemCode::SectorStatus,
            name != nullptr ? std::string(name) : concat("status ", hexByte(record.status)));
    }
    if (record.deletedMark != 0 || record.status == DeletedMarkStatus) {
        add(ProblemCode::DeletedData, "deleted data");
    }
    if (record.n > LargestSizeCode) {
        add(ProblemCode::SizeMismatch,
            concat("data size ", record.dataSize, " for size code ", record.n));
    } else if (record.dataSize != (d88::SectorSizeUnit << record.n)) {
        add(ProblemCode::SizeMismatch,
            concat("data size ", record.dataSize, " for ", d88::SectorSizeUnit << record.n));
    }
}

}  // namespace d88info
