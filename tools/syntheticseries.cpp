/*
 * Builds disk layouts in memory for writeDisk to serialise. syntheticSeriesDisk formats track 0
 * and each slot syntheticMusicSlots lists, filling sectors through syntheticSector, then puts a
 * labelSector into track 0. syntheticRun repeats the same sector bytes, so a file cut from an
 * image can be compared with it.
 */
#include "tools/syntheticseries.h"

#include <cstdio>
#include <cstring>

const char SyntheticTitleLabel1[] = "TOLVANIK  PC88 ";
const char SyntheticTitleLabel2[] = "TOLVANIK2 PC88 ";

namespace {

constexpr int LabelRecord = 16;
constexpr std::size_t LabelTextAt = 240;
constexpr std::size_t LabelTextLength = 15;
constexpr std::size_t LetterAt = 255;

}  // namespace

// The lists are static, so the returned reference stays valid; any title other than 1 gets title
// 2's list.
const std::vector<int>& syntheticMusicSlots(int title, char letter) {
    static const std::vector<int> none;
    static const std::vector<int> title1A{25, 26, 27};
    static const std::vector<int> title1B{4, 7};
    static const std::vector<int> title2A{23, 24, 25, 26, 27};
    static const std::vector<int> title2B{4, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    if (letter == 'A') {
        return title == 1 ? title1A : title2A;
    }
    if (letter == 'B') {
        return title == 1 ? title1B : title2B;
    }
    return none;
}

Bytes syntheticSector(int title, char letter, int slot, int r) {
    Bytes sector(SyntheticSectorSize);
    for (std::size_t i = 0; i < sector.size(); ++i) {
        // The start value wraps at 256: slot 25, R 3 gives 403, stored as 147. Slots 16 apart
        // therefore share a pattern, and only the tag tells them apart.
        sector[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(slot * 16 + r) + i);
    }
    char tag[32];
    const int length =
        std::snprintf(tag, sizeof tag, "T%d%c slot %03d R %02d ", title, letter, slot, r);
    // Copies length bytes, leaving out the terminating NUL, so the pattern resumes right after the
    // tag.
    std::memcpy(sector.data(), tag, static_cast<std::size_t>(length));
    return sector;
}

Bytes syntheticRun(int title, char letter, int slot, int firstR, int sectors) {
    Bytes run;
    for (int r = firstR; r < firstR + sectors; ++r) {
        append(run, syntheticSector(title, letter, slot, r));
    }
    return run;
}

Bytes labelSector(const char* labelText, char letter) {
    Bytes sector(SyntheticSectorSize, 0xE5);
    // labelText must supply at least 15 bytes; they fill 240 to 254, just below the letter at 255.
    std::memcpy(sector.data() + LabelTextAt, labelText, LabelTextLength);
    sector[LetterAt] = static_cast<std::uint8_t>(letter);
    return sector;
}

DiskLayout syntheticSeriesDisk(int title, char letter) {
    DiskLayout disk;
    disk.name = std::string(title == 1 ? "TOLVANIK " : "TOLVANIK2 ") + letter;
    const auto sectorOf = [&](int slot) {
        // slot is captured by copy because the returned lambda outlives sectorOf's parameter.
        return [&, slot](int r) { return syntheticSector(title, letter, slot, r); };
    };
    disk.tracks[0] = formattedTrack(0, SyntheticSectorsPerTrack, 1, sectorOf(0));
    // Records are stored from R 1, so R 16 is index 15; the track must be formatted first.
    disk.tracks[0][LabelRecord - 1].data =
        labelSector(title == 1 ? SyntheticTitleLabel1 : SyntheticTitleLabel2, letter);
    for (int slot : syntheticMusicSlots(title, letter)) {
        disk.tracks[slot] = formattedTrack(slot, SyntheticSectorsPerTrack, 1, sectorOf(slot));
    }
    return disk;
}
