/*
 * Decides whether a disk belongs to the series from the tail of its label sector. identifyDisk
 * selects the disk, reads that sector into the caller's buffer, then checks length, title and
 * letter in that order. The image keeps the selection and sector range it was given.
 */
#include "series/labelsector.h"

#include <cstring>

namespace series {

const char TitleLabel[TitleCount][LabelTextLength + 1] = {
    "TOLVANIK  PC88 ",
    "TOLVANIK2 PC88 ",
};

int recogniseTitle(const std::uint8_t* labelSector) {
    const std::uint8_t* text = labelSector + LabelTextOffset;
    for (int title = 1; title <= TitleCount; ++title) {
        // The two labels differ at their ninth byte, a space against '2', so at most one can
        // match.
        if (std::memcmp(text, TitleLabel[title - 1], LabelTextLength) == 0) {
            return title;
        }
    }
    return 0;
}

bool isDiskLetter(char letter) {
    return letter == 'A' || letter == 'B' || letter == 'C' || letter == 'U';
}

DiskIdentity identifyDisk(d88::D88Image& image, std::int32_t index, std::uint8_t* buffer) {
    // A failed selection leaves no disk current, so the label read fails.
    image.selectDisk(index);
    image.setSectorRange(FirstSectorNumber, LastSectorNumber);
    DiskIdentity identity{LabelVerdict::NoLabelSector, 0, '\0', 0};
    identity.labelBytes = image.readSector(LabelTrack, LabelCylinder, LabelHead, LabelRecord,
                                           LabelSizeCode, buffer, LabelSectorSize);
    if (identity.labelBytes == 0) {
        return identity;
    }
    // A short read need not reach bytes 240 to 255, so title and letter keep their zeros rather
    // than come from stale buffer contents.
    if (identity.labelBytes < LabelSectorSize) {
        identity.verdict = LabelVerdict::ShortLabel;
        return identity;
    }
    // Taken now, before any later read into the buffer overwrites the label.
    identity.letter = static_cast<char>(buffer[DiskLetterOffset]);
    identity.title = recogniseTitle(buffer);
    if (identity.title == 0) {
        identity.verdict = LabelVerdict::UnknownTitle;
    } else if (!isDiskLetter(identity.letter)) {
        identity.verdict = LabelVerdict::UnknownLetter;
    } else {
        identity.verdict = LabelVerdict::Recognised;
    }
    return identity;
}

}  // namespace series
