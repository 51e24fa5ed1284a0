#pragma once
// Where the sound driver and the music data lie on the game disks.

#include <cstdint>

// One catalogued file: a run of 256-byte sectors (size code 1) starting at
// `firstSector` of `trackSlot`, on cylinder slot >> 1, head slot & 1.
struct CatalogueEntry {
    std::int32_t trackSlot;
    std::int32_t firstSector;
    std::int32_t length;
};

constexpr std::int32_t CatalogueSizeCode = 1;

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
