#pragma once
// The walk over the disks of the open image.

#include <cstdint>

#include "tolvcut/extraction.h"

// Recognises disk `index` of the image by its label sector, announces it and
// runs its extraction plan. A disk whose label could not be read for a read
// error of the image is not announced: ReadFailed. `imagePath` is the image
// as given, for the messages.
DiskResult processDisk(const char* imagePath, std::int32_t index);
