/*
 * Compares, for each disk index, the labels of the inputs that hold such a disk, each against the
 * first one that could be read. A label takes two steps on the same reader: identifyDisk reads it,
 * then labelRead checks that the read of its sector did not fail. findRecord is given no disk
 * index, so that order matters. The result carries the first mismatch found and, for each index,
 * whether every holder's label was readable.
 */
#include "d88merge/samedisks.h"

#include <algorithm>

#include "d88merge/mergereport.h"
#include "image/recordread.h"
#include "inspection/asciitext.h"
#include "inspection/verdict.h"
#include "series/labelsector.h"

namespace d88merge {

namespace {

// Whether the label `identity` read is one to trust: recognised, and read
// from a record whose read did not fail. A damaged copy of the label sector
// may hold any letter; it is a label not read.
bool labelRead(d88::D88Image& reader, const series::DiskIdentity& identity) {
    if (identity.verdict != series::LabelVerdict::Recognised) {
        return false;
    }
    const d88::D88Image::FoundRecord found = reader.findRecord(
        d88::SectorAddress{series::LabelTrack, series::LabelCylinder, series::LabelHead,
                           series::LabelRecord, series::LabelSizeCode});
    return found.found && !d88::recordReadFailed(found.fields);
}

}  // namespace

DiskSameness checkSameDisks(const std::vector<d88::D88Image*>& readers,
                            const std::vector<std::size_t>& diskCounts) {
    DiskSameness sameness;
    // Needs at least one input: the maximum of an empty list is end(), which must not be
    // dereferenced. With counts 1 and 3, indices 0 to 2 are walked.
    const std::size_t disks = *std::max_element(diskCounts.begin(), diskCounts.end());
    sameness.labelled.assign(disks, false);
    std::uint8_t label[series::LabelSectorSize];
    for (std::size_t index = 0; index < disks; ++index) {
        bool labelled = true;
        // readers.size() stands for no label read yet at this index.
        std::size_t first = readers.size();
        series::DiskIdentity firstIdentity{};
        for (std::size_t i = 0; i < readers.size(); ++i) {
            // An input too short for this index has no say in it: labelled stays true if the other
            // inputs' labels are read.
            if (index >= diskCounts[i]) {
                continue;
            }
            // Past the directory of tolvcut's reader no label is read.
            const series::DiskIdentity identity =
                index < static_cast<std::size_t>(d88::MaxDisks)
                    ? series::identifyDisk(*readers[i], static_cast<std::int32_t>(index), label)
                    : series::DiskIdentity{series::LabelVerdict::NoLabelSector, 0, 0, 0};
            if (!labelRead(*readers[i], identity)) {
                labelled = false;
                continue;
            }
            if (first == readers.size()) {
                first = i;
                firstIdentity = identity;
            } else if (sameness.same && (identity.title != firstIdentity.title ||
                                         identity.letter != firstIdentity.letter)) {
                // Only the first mismatch is described, yet the loops run on, as labelled still
                // has to be filled for the later indices.
                sameness.same = false;
                sameness.why = d88info::concat(
                    "disk ", index, ": ", inputName(first), " is ",
                    d88info::diskDescription(firstIdentity.title, firstIdentity.letter), ", ",
                    inputName(i), " is ",
                    d88info::diskDescription(identity.title, identity.letter));
            }
        }
        sameness.labelled[index] = labelled;
    }
    return sameness;
}

}  // namespace d88merge
