#include "tolvcut/extraction.h"

#include <cstring>

#include "files/outputfile.h"
#include "tolvcut/console.h"
#include "tolvcut/filenames.h"
#include "tolvcut/messages.h"
#include "tolvcut/programstate.h"
#include "tolvcut/protectedfiles.h"

namespace {

bool writeCutFile(const char* name, const std::uint8_t* bytes, std::int32_t size) {
    // Looked at once: the checks and the write all go by what was found.
    const OutputTarget target = lookUpOutputTarget(name);
    if (const char* refusal = refusalFor(target.identity)) {
        report(refusal, name);
        return false;
    }
    const int error = writeOutputFile(name, target, bytes, static_cast<std::size_t>(size));
    if (error == NoFreeTemporaryName) {
        report(NoTemporaryNameFormat, name);
        return false;
    }
    if (error != 0) {
        report(WriteErrorFormat, name, std::strerror(error));
        return false;
    }
    return true;
}

ExtractResult extractPlannedFile(const char* imagePath, const series::PlannedFile& file) {
    const series::SectorAddress first = series::firstSectorOf(file.entry);
    return extractFile(imagePath, file.name, first.track, first.c, first.h, first.r, first.n, 0,
                       file.entry.length);
}

}  // namespace

ExtractResult extractFile(const char* imagePath, const char* name, std::int32_t track,
                          std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n,
                          std::int32_t skip, std::int32_t length) {
    if (skip < 0 || length < 0 || length > TransferBufferSize - skip) {
        return ExtractResult::Skipped;
    }
    // Only the records whose bytes the file gets count: from `skip` on.
    d88::RunReads reads;
    reads.from = skip;
    const std::int32_t got = image.readRun(track, c, h, r, n, transferBuffer, skip + length, reads);
    if (image.readError() != 0) {
        return ExtractResult::ReadFailed;
    }
    if (got == 0) {
        // Said, so that no earlier file of that name passes for this disk's.
        report(MissingDataWarningFormat, name);
        return ExtractResult::Skipped;
    }
    announce(CuttingFormat, name);
    // Only what the run counted goes into the file: the rest of the buffer
    // still holds whatever an earlier read left there.
    const std::int32_t available = got > skip ? got - skip : 0;
    if (available < length) {
        report(ShortRunWarningFormat, name, length, available);
    }
    if (!writeCutFile(name, transferBuffer + skip, available)) {
        return ExtractResult::WriteFailed;
    }
    // The bytes are cut as they are; the warning keeps a failed read of the
    // dump from passing for a clean cut.
    if (reads.failed > 0) {
        report(FailedReadsWarningFormat, name, static_cast<int>(reads.failed),
               nameForMessages(imagePath));
    }
    return ExtractResult::Written;
}

DiskResult runExtractionPlan(const char* imagePath, const series::ExtractionPlan& plan) {
    series::PlannedFile files[series::MaxPlannedFiles];
    const int count = series::listPlannedFiles(plan, files);
    DiskResult result = DiskResult::Done;
    for (int i = 0; i < count; ++i) {
        const ExtractResult file = extractPlannedFile(imagePath, files[i]);
        if (file == ExtractResult::ReadFailed) {
            return DiskResult::ReadFailed;
        }
        if (file == ExtractResult::WriteFailed) {
            result = DiskResult::FileNotWritten;
        }
    }
    return result;
}
