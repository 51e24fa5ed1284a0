/*
 * Turns a plan into files one at a time through the shared transfer buffer: readRun fills it from
 * the current disk, and the bytes it counted are written out before the next file's read
 * overwrites them. Each file yields a result, and only a failed write makes the plan's answer
 * false.
 */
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
    // Saved now, as fclose may change errno; the close below replaces it only if the write itself
    // had succeeded.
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

ExtractResult extractPlannedFile(const series::PlannedFile& file) {
    const series::SectorAddress first = series::firstSectorOf(file.entry);
    return extractFile(file.name, first.track, first.c, first.h, first.r, first.n, 0,
                       file.entry.length);
}

}  // namespace

ExtractResult extractFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, std::int32_t skip, std::int32_t length) {
    // Subtracting skip, rather than adding it to length, keeps the test from overflowing; a skip
    // beyond the buffer makes the right side negative, which refuses every length.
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
    // With skip 100 and length 500, a run of 300 bytes leaves 200 available; one of 80 leaves 0,
    // and an empty file is still created.
    if (available < length) {
        std::fprintf(stderr, ShortRunWarningFormat, name, length, available);
    }
    return writeWholeFile(name, transferBuffer + skip, available) ? ExtractResult::Written
                                                                  : ExtractResult::WriteFailed;
}

bool runExtractionPlan(const series::ExtractionPlan& plan) {
    series::PlannedFile files[series::MaxPlannedFiles];
    const int count = series::listPlannedFiles(plan, files);
    bool everyFileWritten = true;
    for (int i = 0; i < count; ++i) {
        // The remaining files are still tried after a failure, and a Skipped file does not count
        // as one.
        if (extractPlannedFile(files[i]) == ExtractResult::WriteFailed) {
            everyFileWritten = false;
        }
    }
    return everyFileWritten;
}
