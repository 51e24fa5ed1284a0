#include "d88info/comparisondamage.h"

namespace d88info {

// The inspection does not yet tell which records of a planned file's run
// are damaged: until it does, no run shows damage, and the comparison
// prefers a side by whether its run is whole alone.
std::vector<RunDamage> runDamage(const DiskReport& /*disk*/, const PlannedFile& /*file*/,
                                 const std::uint8_t* /*image*/, std::size_t /*size*/) {
    return {};
}

}  // namespace d88info
