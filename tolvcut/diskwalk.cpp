/*
 * Takes one disk from its label to its cut files: identifyDisk reads through the shared
 * transferBuffer, and the title and letter it finds select both the announcement and the plan.
 */
#include "tolvcut/diskwalk.h"

#include "series/catalogue.h"
#include "series/labelsector.h"
#include "tolvcut/console.h"
#include "tolvcut/messages.h"
#include "tolvcut/programstate.h"

DiskResult processDisk(const char* imagePath, std::int32_t index) {
    const series::DiskIdentity identity = series::identifyDisk(image, index, transferBuffer);
    if (image.readError() != 0) {
        return DiskResult::ReadFailed;
    }
    // An unrecognised disk counts as Done, so walkDisks goes on.
    if (identity.verdict != series::LabelVerdict::Recognised) {
        return DiskResult::Done;
    }
    announceText(recognitionMessage(identity.title, identity.letter));
    const series::ExtractionPlan* plan = series::extractionPlan(identity.title, identity.letter);
    return plan == nullptr ? DiskResult::Done : runExtractionPlan(imagePath, *plan);
}
