#pragma once
// Which copy of a record the merged disk takes, from the copies the inputs
// hold of it.
//
// A copy is damaged when its header says the read failed (a status other
// than normal or deleted mark) or its data size is not its size code's, or
// when the file ends inside its data: a fault of that read, which another
// pass over the disk may not repeat. A deleted-data mark or a repeated
// address is what the disk holds, and no reason to choose against a copy.
//
// - Where undamaged copies exist, one of them is taken: the one whose data a
//   strict majority of the undamaged copies share; where they all agree, the
//   base's own when it is undamaged, else the earliest input's.
// - Undamaged copies that disagree with no strict majority are a conflict:
//   the base's copy is kept, damaged or not.
// - Where every copy is damaged: the data a strict majority of all the copies
//   share, else the base's copy. The record stays damaged (on some disks it
//   is, on purpose, as copy protection).
// Within the copies that share the chosen data the base's is preferred, then
// the earliest input's.

#include <cstddef>
#include <vector>

namespace d88merge {

struct RecordCopy {
    std::size_t input;
    bool damaged;
    // Copies with the same data have the same group: the index of the first
    // copy (in this list) with that data.
    std::size_t group;
};

enum class ChoiceKind {
    Base,          // the base's copy, undamaged, agreed on by the undamaged copies
    Repaired,      // the base's copy was damaged: an undamaged one replaces it
    Outvoted,      // the base's undamaged copy lost to a strict majority of the others
    Conflict,      // undamaged copies disagree with no strict majority: the base's kept
    StillDamaged,  // every copy is damaged
};

struct RecordChoice {
    std::size_t copy;  // index into the copies
    ChoiceKind kind;
    bool majority;  // for StillDamaged: a strict majority shares the chosen data
};

// Chooses among `copies` (at least one); `base` is the index of the copy
// that counts as the base's: the track's base input's, or for a record the
// base lacks, the earliest input's.
RecordChoice chooseCopy(const std::vector<RecordCopy>& copies, std::size_t base);

}  // namespace d88merge
