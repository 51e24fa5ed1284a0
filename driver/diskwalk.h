#pragma once
// The walk over the disks of the open image.

#include <cstdint>

// Recognises disk `index` of the image by its label sector, announces it and
// runs its extraction plan. Returns false only when a file could not be written.
bool processDisk(std::int32_t index);
