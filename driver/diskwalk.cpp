/*
 * Ties a disk's label to its extraction; a disk without a recognised label or without a plan
 * counts as success.
 */
#include "driver/diskwalk.h"

#include <cstdio>

#include "driver/extraction.h"
#include "driver/messages.h"
#include "driver/programstate.h"
#include "series/catalogue.h"
#include "series/labelsector.h"

bool processDisk(std::int32_t index) {
    const series::DiskIdentity identity = series::identifyDisk(image, index, transferBuffer);
    if (identity.verdict != series::LabelVerdict::Recognised) {
        return true;
    }
    std::fputs(recognitionMessage(identity.title, identity.letter), stdout);
    const series::ExtractionPlan* plan = series::extractionPlan(identity.title, identity.letter);
    // The plan holds no disk index: its reads go to the disk that is current in image after
    // identifyDisk.
    return plan == nullptr || runExtractionPlan(*plan);
}
