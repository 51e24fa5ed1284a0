#include "driver/diskwalk.h"

#include <cstdio>

#include "driver/catalogue.h"
#include "driver/extraction.h"
#include "driver/labelsector.h"
#include "driver/messages.h"
#include "driver/programstate.h"

namespace {

// Every track of the series' disks numbers its sectors 1 to 16.
constexpr std::int32_t FirstSectorNumber = 1;
constexpr std::int32_t LastSectorNumber = 16;

}  // namespace

bool processDisk(std::int32_t index) {
    // A failed selection leaves no disk current, so the label read fails.
    image.selectDisk(index);
    image.setSectorRange(FirstSectorNumber, LastSectorNumber);
    if (image.readSector(LabelTrack, LabelCylinder, LabelHead, LabelRecord, LabelSizeCode,
                         transferBuffer, LabelSectorSize) < LabelSectorSize) {
        return true;
    }
    const int title = recogniseTitle(transferBuffer);
    if (title == 0) {
        return true;
    }
    // Taken before extraction overwrites the label sector in the buffer.
    const char letter = static_cast<char>(transferBuffer[DiskLetterOffset]);
    const char* message = recognitionMessage(title, letter);
    if (message == nullptr) {
        return true;
    }
    std::fputs(message, stdout);
    const ExtractionPlan* plan = extractionPlan(title, letter);
    return plan == nullptr || runExtractionPlan(*plan);
}
