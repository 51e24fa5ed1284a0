#pragma once
// Where the sound driver and the music data lie on the series' game disks,
// and which files a disk's plan cuts from them.

#include <cstdint>

#include "image/d88image.h"

namespace series {

// One catalogued file: a run of 256-byte sectors (size code 1) starting at
// `firstSector` of `trackSlot`, on cylinder slot >> 1, head slot & 1.
struct CatalogueEntry {
    std::int32_t trackSlot;
    std::int32_t firstSector;
    std::int32_t length;
};

constexpr std::int32_t CatalogueSizeCode = 1;

// The full address of the first sector of an entry's run, as the reader takes it.
using SectorAddress = d88::SectorAddress;

constexpr SectorAddress firstSectorOf(const CatalogueEntry& entry) {
    return SectorAddress{entry.trackSlot, entry.trackSlot >> 1, entry.trackSlot & 1,
                         entry.firstSector, CatalogueSizeCode};
}

// The sound driver of game disk A, either title: sectors R 2 to R 7 of slot 0.
extern const char DriverFileName[];
extern const CatalogueEntry DriverEntry;

// What is cut from one game disk: the driver or not, then the music list in
// order, ending in an entry whose track slot is 0. The music files are named
// by formatting the pattern with the position in the list, counted from 0.
struct ExtractionPlan {
    int title;
    char letter;
    bool cutsDriver;
    const char* musicNamePattern;
    const CatalogueEntry* music;
};

// The plan for disk `letter` of title 1 or 2, or null: only game disks A and
// B have one.
const ExtractionPlan* extractionPlan(int title, char letter);

// One file of a plan, named, with the entry it is cut from.
constexpr int MaxFileNameSize = 8;  // "MUS2nn" and its zero byte, with room
struct PlannedFile {
    char name[MaxFileNameSize];
    CatalogueEntry entry;
};

// A plan cuts at most the driver and eleven music files.
constexpr int MaxPlannedFiles = 12;

// The files of `plan` in the order they are cut: the driver first when the
// plan has it, then the music list, each music file named from its position
// in the list (a file that cannot be read leaves a gap, never a renumbering).
// Returns how many were written to `files`.
int listPlannedFiles(const ExtractionPlan& plan, PlannedFile (&files)[MaxPlannedFiles]);

}  // namespace series
