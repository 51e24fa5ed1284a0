/*
 * Cuts a finished report down to one disk, counts problems by severity and copies out the facts
 * that concern the file as a whole.
 */
#include "inspection/report.h"

#include <algorithm>

namespace d88info {

bool limitToDisk(ImageReport& report, std::int32_t index) {
    const auto disk = std::find_if(report.disks.begin(), report.disks.end(),
                                   [&](const DiskReport& d) { return d.index == index; });
    if (disk == report.disks.end()) {
        return false;
    }
    // The disk is moved out before the old vector is replaced, because the iterator points into
    // that vector.
    std::vector<DiskReport> kept;
    kept.push_back(std::move(*disk));
    report.disks = std::move(kept);
    report.folder.reset();
    // An empty place differs from every index, so problems that name no disk are dropped along
    // with those of other disks.
    report.problems.erase(std::remove_if(report.problems.begin(), report.problems.end(),
                                         [&](const Problem& p) { return p.disk != index; }),
                          report.problems.end());
    return true;
}

std::size_t countProblems(const ImageReport& report, Severity severity) {
    return countProblems(report.problems, severity);
}

std::size_t countProblems(const std::vector<Problem>& problems, Severity severity) {
    return static_cast<std::size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [&](const Problem& p) { return problemKind(p.code).severity == severity; }));
}

ImageSummary summaryOf(const ImageReport& report) {
    return ImageSummary{report.file, report.size, report.diskCount, report.looksLikeD88};
}

}  // namespace d88info
