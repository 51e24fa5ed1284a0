#include "d88info/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "d88info/asciitext.h"
#include "d88info/decodedtext.h"
#include "d88info/imagefile.h"
#include "d88info/inspection.h"
#include "d88info/jsonreport.h"
#include "d88info/textreport.h"

namespace d88info {

namespace {

int rank(int status) {
    return status == Failure ? 2 : status == ProblemsFound ? 1 : 0;
}

}  // namespace

int worseStatus(int a, int b) {
    return rank(a) >= rank(b) ? a : b;
}

int reportOnFile(const std::string& path, const Options& options, Output& output) {
    ImageFile image;
    std::string error;
    if (!image.load(path, error)) {
        std::fprintf(stderr, "d88info: %s: %s\n", escapeBytes(path).c_str(),
                     escapeBytes(error).c_str());
        return Failure;
    }
    ImageReport report = inspectImage(path, image.data(), image.size(), options.sectors);
    if (options.disk.has_value() && !limitToDisk(report, *options.disk)) {
        std::fprintf(stderr, "d88info: %s: no disk %d (the file holds %zu)\n",
                     escapeBytes(path).c_str(), *options.disk, report.diskCount);
        return Failure;
    }
    const TextDetail detail{options.tracks, options.sectors, !options.json && terminalShowsUtf8()};
    const std::string text = options.json ? renderJson(report) + "\n"
                                          : (output.printed ? "\n" : "") + renderText(report, detail);
    // The report is flushed at once, so that a full disk or a closed
    // descriptor is found while errno still says why, and not taken for a
    // report that was written.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        const int reason = errno;
        std::fprintf(stderr, "d88info: cannot write standard output: %s\n",
                     escapeBytes(std::strerror(reason)).c_str());
        output.failed = true;
        return Failure;
    }
    output.printed = true;
    const bool problems =
        countProblems(report, Severity::Error) + countProblems(report, Severity::Warning) > 0;
    return problems ? ProblemsFound : Clean;
}

}  // namespace d88info
