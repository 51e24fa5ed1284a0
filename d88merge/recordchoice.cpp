/*
 * Chooses a copy by vote in two steps: majorityGroup finds the data that more than half of the
 * voters share, and memberOf picks which copy with that data to take. chooseCopy decides who
 * votes, the undamaged copies if there are any and otherwise all of them, and names the outcome.
 */
#include "d88merge/recordchoice.h"

namespace d88merge {

namespace {

// Within `copies` (those `counted` says), the group a strict majority of
// them share, or `copies.size()` for none.
template <typename Counted>
std::size_t majorityGroup(const std::vector<RecordCopy>& copies, Counted counted) {
    std::size_t total = 0;
    for (const RecordCopy& copy : copies) {
        total += counted(copy) ? std::size_t{1} : std::size_t{0};
    }
    for (std::size_t group = 0; group < copies.size(); ++group) {
        std::size_t members = 0;
        for (const RecordCopy& copy : copies) {
            members += counted(copy) && copy.group == group ? std::size_t{1} : std::size_t{0};
        }
        // Two of three pass (4 > 3), two of four do not (4 > 4 fails). No two groups can both
        // pass, so the first found is the one.
        if (2 * members > total) {
            return group;
        }
    }
    return copies.size();
}

// The copy of `group` to take (of those `counted` says): the base's, else
// the first.
template <typename Counted>
std::size_t memberOf(const std::vector<RecordCopy>& copies, std::size_t group, std::size_t base,
                     Counted counted) {
    // The base's copy can share the group's data and still be damaged; it is then passed over for
    // a counted one.
    if (copies[base].group == group && counted(copies[base])) {
        return base;
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].group == group && counted(copies[i])) {
            return i;
        }
    }
    return base;
}

}  // namespace

RecordChoice chooseCopy(const std::vector<RecordCopy>& copies, std::size_t base) {
    const auto undamaged = [](const RecordCopy& copy) { return !copy.damaged; };
    const auto any = [](const RecordCopy&) { return true; };
    bool anyUndamaged = false;
    for (const RecordCopy& copy : copies) {
        anyUndamaged = anyUndamaged || !copy.damaged;
    }
    if (!anyUndamaged) {
        const std::size_t group = majorityGroup(copies, any);
        if (group == copies.size()) {
            return RecordChoice{base, ChoiceKind::StillDamaged, false};
        }
        return RecordChoice{memberOf(copies, group, base, any), ChoiceKind::StillDamaged, true};
    }
    const std::size_t group = majorityGroup(copies, undamaged);
    if (group == copies.size()) {
        return RecordChoice{base, ChoiceKind::Conflict, false};
    }
    const std::size_t chosen = memberOf(copies, group, base, undamaged);
    // Only undamaged copies are counted here, so a chosen base is known to be undamaged.
    if (chosen == base) {
        return RecordChoice{chosen, ChoiceKind::Base, false};
    }
    // Another copy won: the base's own state tells a repair from a lost vote.
    return RecordChoice{chosen, copies[base].damaged ? ChoiceKind::Repaired : ChoiceKind::Outvoted,
                        false};
}

}  // namespace d88merge
