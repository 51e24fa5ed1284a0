#include "d88info/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "d88info/asciitext.h"
#include "d88info/comparison.h"
#include "d88info/comparisonjson.h"
#include "d88info/comparisontext.h"
#include "d88info/decodedtext.h"
#include "d88info/imagefile.h"
#include "d88info/inspection.h"
#include "d88info/jsonreport.h"
#include "d88info/recorddump.h"
#include "d88info/textreport.h"

namespace d88info {

namespace {

int rank(int status) {
    return status == Failure ? 2 : status == ProblemsFound ? 1 : 0;
}

// Reads the image at `path` into `image`, or says on standard error why it
// cannot.
bool loadImage(ImageFile& image, const std::string& path) {
    std::string error;
    if (image.load(path, error)) {
        return true;
    }
    std::fprintf(stderr, "d88info: %s: %s\n", escapeBytes(path).c_str(),
                 escapeBytes(error).c_str());
    return false;
}

// Ends a report on standard output whose writes went through (`written`).
// The report is flushed at once, so that a full disk or a closed descriptor
// is found while errno still says why, and not taken for a report that was
// written; a failure is said on standard error.
bool outputFinished(bool written) {
    if (written && std::fflush(stdout) == 0) {
        return true;
    }
    const int reason = errno;
    std::fprintf(stderr, "d88info: cannot write standard output: %s\n",
                 escapeBytes(std::strerror(reason)).c_str());
    return false;
}

bool writeOutput(const std::string& text) {
    return outputFinished(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

// --dump: the record on standard output (with --raw its data alone, byte for
// byte), or why there is none on standard error.
int dumpOnFile(const std::string& path, const ImageReport& report, const ImageFile& image,
               const Options& options) {
    std::string text;
    std::string error;
    if (!dumpRecord(report, image.data(), image.size(), *parseRecordPlace(*options.dump),
                    options.raw, text, error)) {
        std::fprintf(stderr, "d88info: %s: %s\n", escapeBytes(path).c_str(), error.c_str());
        return Failure;
    }
#ifdef _WIN32
    if (options.raw) {
        _setmode(_fileno(stdout), _O_BINARY);
    }
#endif
    return writeOutput(text) ? Clean : Failure;
}

}  // namespace

int worseStatus(int a, int b) {
    return rank(a) >= rank(b) ? a : b;
}

int reportOnFile(const std::string& path, const Options& options, Output& output) {
    ImageFile image;
    if (!loadImage(image, path)) {
        return Failure;
    }
    ImageReport report =
        inspectImage(path, image.data(), image.size(), options.sectors || options.dump);
    if (options.dump) {
        return dumpOnFile(path, report, image, options);
    }
    if (options.disk.has_value() && !limitToDisk(report, *options.disk)) {
        std::fprintf(stderr, "d88info: %s: no disk %d (the file holds %zu)\n",
                     escapeBytes(path).c_str(), *options.disk, report.diskCount);
        return Failure;
    }
    // The JSON document goes out piece by piece as it is written, however
    // large it grows.
    bool written = true;
    const auto put = [&](const char* bytes, std::size_t size) {
        written = written && std::fwrite(bytes, 1, size, stdout) == size;
    };
    if (options.json) {
        writeJson(report, put);
        put("\n", 1);
    } else {
        TextDetail detail{options.tracks, options.sectors, options.all};
        detail.decoded = terminalShowsUtf8();
        const std::string text = (output.printed ? "\n" : "") + renderText(report, detail);
        put(text.data(), text.size());
    }
    if (!outputFinished(written)) {
        output.failed = true;
        return Failure;
    }
    output.printed = true;
    const bool problems =
        countProblems(report, Severity::Error) + countProblems(report, Severity::Warning) > 0;
    return problems ? ProblemsFound : Clean;
}

int compareFiles(const std::string& pathA, const std::string& pathB, const Options& options) {
    const std::string paths[2] = {pathA, pathB};
    ImageFile images[2];
    ImageReport reports[2];
    // Both are tried, so that what is wrong with either is said at once.
    bool usable = true;
    for (int i = 0; i < 2; ++i) {
        if (!loadImage(images[i], paths[i])) {
            usable = false;
            continue;
        }
        reports[i] = inspectImage(paths[i], images[i].data(), images[i].size(), false);
        if (!isComparable(reports[i])) {
            std::fprintf(stderr, "d88info: %s: not compared: it does not look like a D88 image\n",
                         escapeBytes(paths[i]).c_str());
            usable = false;
        }
    }
    if (!usable) {
        return Failure;
    }
    const ImageReport& a = reports[0];
    const ImageReport& b = reports[1];
    const ImageComparison comparison =
        compareImages(a, ImageBytes{images[0].data(), images[0].size()}, b,
                      ImageBytes{images[1].data(), images[1].size()});
    const std::string text =
        options.json ? renderComparisonJson(comparison) + "\n" : renderComparisonText(comparison);
    if (!writeOutput(text)) {
        return Failure;
    }
    return comparison.identical ? Clean : ImagesDiffer;
}

}  // namespace d88info
