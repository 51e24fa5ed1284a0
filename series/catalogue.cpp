/*
 * Fixed tables say which sector runs to cut from game disks A and B of titles 1 and 2, and two
 * lookups turn them into named files. extractionPlan picks the plan for a title and letter, and
 * listPlannedFiles expands it into the caller's array without reading a disk. Plans point into
 * static lists, so a returned pointer stays valid while the program runs.
 */
#include "series/catalogue.h"

#include <cstdio>

namespace series {

namespace {

// Every music file is one whole track: 16 sectors of 256 bytes from R 1.
constexpr std::int32_t WholeTrack = 16 * 256;

// One catalogue entry a line.
// clang-format off
const CatalogueEntry Title1DiskA[] = {
    {25, 1, WholeTrack},
    {26, 1, WholeTrack},
    {27, 1, WholeTrack},
    {0, 0, 0},
};

const CatalogueEntry Title1DiskB[] = {
    {4, 1, WholeTrack},
    {7, 1, WholeTrack},
    {0, 0, 0},
};

const CatalogueEntry Title2DiskA[] = {
    {23, 1, WholeTrack},
    {24, 1, WholeTrack},
    {25, 1, WholeTrack},
    {26, 1, WholeTrack},
    {27, 1, WholeTrack},
    {0, 0, 0},
};

const CatalogueEntry Title2DiskB[] = {
    {4, 1, WholeTrack},
    {7, 1, WholeTrack},
    {9, 1, WholeTrack},
    {10, 1, WholeTrack},
    {11, 1, WholeTrack},
    {12, 1, WholeTrack},
    {13, 1, WholeTrack},
    {14, 1, WholeTrack},
    {15, 1, WholeTrack},
    {16, 1, WholeTrack},
    {17, 1, WholeTrack},
    {0, 0, 0},
};

// clang-format on

const char DiskAMusicNames[] = "MUS1%02d";
const char DiskBMusicNames[] = "MUS2%02d";

const ExtractionPlan ExtractionPlans[] = {
    {1, 'A', true, DiskAMusicNames, Title1DiskA},
    {1, 'B', false, DiskBMusicNames, Title1DiskB},
    {2, 'A', true, DiskAMusicNames, Title2DiskA},
    {2, 'B', false, DiskBMusicNames, Title2DiskB},
};

}  // namespace

const char DriverFileName[] = "DRIVER";
// Slot 0 would end a music list, so the driver stays outside the lists and is switched on by
// cutsDriver.
const CatalogueEntry DriverEntry = {0, 2, 6 * 256};

const ExtractionPlan* extractionPlan(int title, char letter) {
    for (const ExtractionPlan& plan : ExtractionPlans) {
        if (plan.title == title && plan.letter == letter) {
            return &plan;
        }
    }
    return nullptr;
}

int listPlannedFiles(const ExtractionPlan& plan, PlannedFile (&files)[MaxPlannedFiles]) {
    int count = 0;
    if (plan.cutsDriver) {
        std::snprintf(files[count].name, sizeof files[count].name, "%s", DriverFileName);
        files[count].entry = DriverEntry;
        ++count;
    }
    // j numbers the names while count fills the array, so a driver doesn't shift them: title 1
    // disk A gives DRIVER, MUS100, MUS101, MUS102 and returns 4.
    for (int j = 0; plan.music[j].trackSlot != 0 && count < MaxPlannedFiles; ++j) {
        std::snprintf(files[count].name, sizeof files[count].name, plan.musicNamePattern, j);
        files[count].entry = plan.music[j];
        ++count;
    }
    return count;
}

}  // namespace series
