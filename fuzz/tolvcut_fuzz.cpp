// libFuzzer target: one input is one image file. It runs what the program
// does with every disk, then every extraction plan on every disk whatever its
// label, and the reader's other queries over every track slot; then d88info's
// whole inspection of the same bytes, with its text report. The output files
// land in a scratch folder made at start, never elsewhere.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "d88info/textreport.h"
#include "inspection/inspection.h"
#include "series/catalogue.h"
#include "tolvcut/diskwalk.h"
#include "tolvcut/extraction.h"
#include "tolvcut/programstate.h"

namespace {

std::string imagePath;

void enterScratchFolder() {
    char folder[] = "/tmp/tolvcut-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    imagePath = std::string(folder) + "/.input.d88";
    // The progress lines would drown the fuzzer's own output. The warnings on
    // standard error are silenced with -close_fd_mask=2 where that matters;
    // libFuzzer and the sanitizers report there.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
}

bool writeInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeInput(data, size) || !image.open(imagePath.c_str())) {
        std::abort();  // the scratch folder itself failed
    }
    for (int i = 0; i < image.diskCount(); ++i) {
        processDisk(imagePath.c_str(), i);
    }
    for (int i = 0; i < image.diskCount(); ++i) {
        image.selectDisk(i);
        (void)image.diskName();
        (void)image.mediaType();
        for (int title = 1; title <= 2; ++title) {
            for (char letter : {'A', 'B'}) {
                runExtractionPlan(imagePath.c_str(), *series::extractionPlan(title, letter));
            }
        }
        std::uint8_t ids[4 * 256];
        static d88::SectorRecordInfo records[d88::MaxRecordsPerTrack];
        for (int track = -1; track <= d88::TrackSlots; ++track) {
            image.listSectorIds(track, ids, sizeof ids);
            const d88::TrackListing listing =
                image.listRecords(track, records, d88::MaxRecordsPerTrack);
            (void)image.searchLength(track, listing.records + 1);
            if (listing.records > 0) {
                const d88::SectorRecordInfo& last = records[listing.records - 1];
                (void)image.findSector(track, last.c, last.h, last.r, last.n);
            }
        }
    }
    image.open(nullptr);

    // The text report reads every field of the report. The JSON one, whose
    // code only copies fields into the library's objects, is left to the
    // tests: under the sanitizers it would more than halve the inputs tried.
    for (bool sectors : {false, true}) {
        const d88info::ImageReport report = d88info::inspectImage("fuzz.d88", data, size, sectors);
        (void)d88info::renderText(report, d88info::TextDetail{true, sectors});
    }
    return 0;
}
