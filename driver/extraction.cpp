#include "driver/extraction.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/messages.h"
#include "driver/programstate.h"

namespace {

bool writeWholeFile(const char* name, const std::uint8_t* bytes, std::int32_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, WriteErrorFormat, name, std::strerror(errno));
        return false;
    }
    const auto wanted = static_cast<std::size_t>(size);
    bool written = std::fwrite(bytes, 1, wanted, file) == wanted;
    int reason = errno;
    // Buffered bytes reach the disk only at close: a full disk shows here.
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        std::fprintf(stderr, WriteErrorFormat, name, std::strerror(reason));
    }
    return written;
}

ExtractResult extractEntry(const char* name, const CatalogueEntry& entry) {
    return extractFile(name, entry.trackSlot, entry.trackSlot >> 1, entry.trackSlot & 1,
                       entry.firstSector, CatalogueSizeCode, 0, entry.length);
}

}  // namespace

ExtractResult extractFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, std::int32_t skip, std::int32_t length) {
    if (skip < 0 || length < 0 || length > TransferBufferSize - skip) {
        return ExtractResult::Skipped;
    }
    const std::int32_t got = image.readRun(track, c, h, r, n, transferBuffer, skip + length);
    if (got == 0) {
        return ExtractResult::Skipped;
    }
    std::printf(CuttingFormat, name);
    // Only what the run counted goes into the file: the rest of the buffer
    // still holds whatever an earlier read left there.
    const std::int32_t available = got > skip ? got - skip : 0;
    if (available < length) {
        std::fprintf(stderr, ShortRunWarningFormat, name, length, available);
    }
    return writeWholeFile(name, transferBuffer + skip, available) ? ExtractResult::Written
                                                                  : ExtractResult::WriteFailed;
}

bool runExtractionPlan(const ExtractionPlan& plan) {
    bool everyFileWritten = true;
    if (plan.cutsDriver &&
        extractEntry(DriverFileName, DriverEntry) == ExtractResult::WriteFailed) {
        everyFileWritten = false;
    }
    // Names come from the list position, so a skipped file leaves a gap.
    for (int j = 0; plan.music[j].trackSlot != 0; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, plan.musicNamePattern, j);
        if (extractEntry(name, plan.music[j]) == ExtractResult::WriteFailed) {
            everyFileWritten = false;
        }
    }
    return everyFileWritten;
}
