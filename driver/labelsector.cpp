/*
 * Matches a sector's label text byte for byte against a fixed table to find its title.
 */
#include "driver/labelsector.h"

#include <cstring>

const char TitleLabel[TitleCount][LabelTextLength + 1] = {
    "TOLVANIK  PC88 ",
    "TOLVANIK2 PC88 ",
};

int recogniseTitle(const std::uint8_t* labelSector) {
    const std::uint8_t* text = labelSector + LabelTextOffset;
    for (int title = 1; title <= TitleCount; ++title) {
        // No zero ends the sector's text: the disk letter follows at once, so the length is fixed.
        if (std::memcmp(text, TitleLabel[title - 1], LabelTextLength) == 0) {
            return title;
        }
    }
    return 0;
}
