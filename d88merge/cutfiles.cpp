#include "d88merge/cutfiles.h"

#include <algorithm>

#include "inspection/asciitext.h"
#include "inspection/filedamage.h"
#include "inspection/inspection.h"
#include "inspection/verdict.h"

namespace d88merge {

namespace {

// The origin of the record whose header lies at `offset` of the merged
// disk, or null.
const RecordOrigin* originAt(const std::vector<RecordOrigin>& origins, std::int32_t offset) {
    // The search needs `origins` in rising order of offset. An offset of -1, a sector without a
    // record, turns into the largest size_t in the cast, so it matches nothing and gives null.
    const auto at = std::lower_bound(origins.begin(), origins.end(), offset,
                                     [](const RecordOrigin& origin, std::int32_t o) {
                                         return origin.offset < static_cast<std::size_t>(o);
                                     });
    return at != origins.end() && at->offset == static_cast<std::size_t>(offset) ? &*at : nullptr;
}

std::string stopText(const d88::SectorAddress& stop) {
    return d88info::concat("slot ", stop.track, " C ", stop.c, " H ", stop.h, " R ", stop.r, " N ",
                           stop.n, " not read");
}

// The damage of the records `planned`'s run reads, in the run's order:
// d88info's, and that of a record damaged in every input whose kept copy
// the merged bytes show whole (the file's end cut it short in its input).
std::vector<d88info::RecordDamage> runDamage(const d88info::PlannedFile& planned,
                                             const std::vector<RecordOrigin>& origins) {
    std::vector<d88info::RecordDamage> damage;
    std::vector<std::int32_t> seen;
    for (const d88info::PlannedSector& sector : planned.sectors) {
        if (std::find(seen.begin(), seen.end(), sector.record) != seen.end()) {
            continue;
        }
        seen.push_back(sector.record);
        bool found = false;
        for (const d88info::RecordDamage& entry : planned.damage) {
            if (entry.offset == sector.record) {
                damage.push_back(entry);
                found = true;
            }
        }
        const RecordOrigin* origin = originAt(origins, sector.record);
        if (!found && origin != nullptr && !origin->damage.empty()) {
            damage.push_back(d88info::RecordDamage{origin->slot, origin->r, -1, sector.record,
                                                   d88info::ProblemCode::RecordPastEnd,
                                                   origin->damage});
        }
    }
    // Damage of a record no listed sector names is kept all the same.
    for (const d88info::RecordDamage& entry : planned.damage) {
        if (std::find(seen.begin(), seen.end(), entry.offset) == seen.end()) {
            damage.push_back(entry);
        }
    }
    return damage;
}

}  // namespace

void describeCutFiles(MergedDisk& merged) {
    DiskMerge& report = merged.report;
    if (report.index >= d88::MaxDisks) {
        return;
    }
    if (merged.bytes.empty()) {
        // Written as it was made, and too large to be held besides.
        report.notJudged = merged.size > 0;
        return;
    }
    const d88info::ImageReport inspection =
        d88info::inspectImage("", merged.bytes.data(), merged.bytes.size(), true);
    if (inspection.disks.empty()) {
        return;
    }
    const d88info::Verdict& verdict = inspection.disks.front().tolvcut;
    if (verdict.kind != d88info::VerdictKind::Recognised) {
        return;
    }
    report.recognised = true;
    report.label = d88info::diskDescription(verdict.title, static_cast<char>(*verdict.letter));
    for (const d88info::PlannedFile& planned : verdict.files) {
        MergedFile file;
        file.name = planned.name;
        file.bytes = planned.bytes;
        file.expected = planned.expected;
        const std::vector<d88info::RecordDamage> damage = runDamage(planned, merged.origins);
        file.clean = planned.bytes == planned.expected && damage.empty();
        file.damage = d88info::damageSummary(damage);
        if (planned.stop) {
            file.stop = stopText(*planned.stop);
        }
        for (const d88info::PlannedSector& sector : planned.sectors) {
            const RecordOrigin* origin = originAt(merged.origins, sector.record);
            if (origin != nullptr && origin->from != origin->base) {
                file.fromOthers.push_back(FileSector{origin->slot, origin->r, origin->from});
            }
        }
        report.files.push_back(std::move(file));
    }
}

}  // namespace d88merge
