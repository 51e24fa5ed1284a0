#include "d88merge/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "d88info/asciitext.h"
#include "d88info/imagefile.h"
#include "d88info/inspection.h"
#include "d88merge/cutfiles.h"
#include "d88merge/diskmerge.h"
#include "d88merge/mergedoutput.h"
#include "d88merge/mergejson.h"
#include "d88merge/mergetext.h"
#include "d88merge/samedisks.h"
#include "files/fileidentity.h"

namespace d88merge {

namespace {

using d88info::escapeBytes;

void say(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "d88merge: %s: %s\n", escapeBytes(path).c_str(), what.c_str());
}

// One input: its file, read through the inspection's window, a disk at a
// time.
struct Input {
    std::string path;
    d88info::ImageFile file;
    std::unique_ptr<d88info::ImageInspector> inspector;
};

// Whether OUT is one of the inputs, by another name or a link: the merge
// would replace a dump it reads. Said on standard error.
bool outputIsAnInput(const Options& options) {
    const FileIdentity output = identifyPath(options.output.c_str());
    if (!output.known) {
        return false;
    }
    for (const std::string& image : options.images) {
        if (isSameFile(output, identifyPath(image.c_str()))) {
            say(options.output, "is the input " + escapeBytes(image) +
                                    ": the merged image goes to a file of its own; nothing "
                                    "written");
            return true;
        }
    }
    return false;
}

// Opens and inspects each input; every one is tried, so that what is wrong
// with any is said at once.
bool openInputs(const Options& options, std::vector<std::unique_ptr<Input>>& inputs) {
    bool usable = true;
    for (const std::string& path : options.images) {
        auto input = std::make_unique<Input>();
        input->path = path;
        std::string error;
        if (!input->file.open(path, error)) {
            say(path, error);
            usable = false;
            inputs.push_back(std::move(input));
            continue;
        }
        input->inspector = std::make_unique<d88info::ImageInspector>(path, input->file, true);
        const d88info::ImageSummary& summary = input->inspector->summary();
        if (input->inspector->failed()) {
            say(path, input->inspector->failure());
            usable = false;
        } else if (!summary.looksLikeD88 || summary.diskCount == 0) {
            say(path, "not merged: it does not look like a D88 image");
            usable = false;
        }
        inputs.push_back(std::move(input));
    }
    return usable;
}

bool sameNames(const std::vector<MergeSource>& sources) {
    const d88info::DiskReport* first = nullptr;
    for (const MergeSource& source : sources) {
        if (source.disk == nullptr) {
            continue;
        }
        if (first == nullptr) {
            first = source.disk;
        } else if (source.disk->nameField != first->nameField) {
            return false;
        }
    }
    return true;
}

bool printReport(const MergeReport& report, bool json) {
    const std::string text = json ? renderMergeJson(report) : renderMergeText(report);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "d88merge: cannot write standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

void count(MergeReport& report, const DiskMerge& disk) {
    report.damagedRecords += disk.damaged.size();
    report.conflicts += disk.conflicts.size();
    for (const MergedFile& file : disk.files) {
        report.damagedFiles += file.clean ? 0 : 1;
    }
}

}  // namespace

int mergeFiles(const Options& options) {
    if (outputIsAnInput(options)) {
        return Failure;
    }
    std::vector<std::unique_ptr<Input>> inputs;
    if (!openInputs(options, inputs)) {
        return Failure;
    }
    MergeReport report;
    report.output = options.output;
    std::vector<d88::D88Image*> readers;
    std::vector<std::size_t> diskCounts;
    std::size_t disks = 0;
    for (const auto& input : inputs) {
        const std::size_t count = input->inspector->summary().diskCount;
        report.inputs.push_back(InputSummary{input->path, count});
        readers.push_back(&input->inspector->reader());
        diskCounts.push_back(count);
        report.diskCountsDiffer = report.diskCountsDiffer || count != diskCounts.front();
        disks = std::max(disks, count);
    }
    const DiskSameness sameness = checkSameDisks(readers, diskCounts);
    if (!sameness.same) {
        std::fprintf(stderr, "d88merge: not dumps of the same disks: %s; nothing written\n",
                     sameness.why.c_str());
        return Failure;
    }
    MergedOutputFile output;
    std::string error;
    if (!output.create(options.output, error)) {
        say(options.output, "cannot write: " + error);
        return Failure;
    }
    std::int64_t written = 0;
    std::vector<d88info::DiskReport> inspected(inputs.size());
    std::vector<MergeSource> sources(inputs.size());
    for (std::size_t index = 0; index < disks; ++index) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            d88info::ImageInspector& inspector = *inputs[i]->inspector;
            sources[i] = MergeSource{&inspector.window(), nullptr};
            if (!inspector.moreDisks()) {
                continue;
            }
            inspected[i] = inspector.nextDisk();
            if (inspector.failed()) {
                say(inputs[i]->path, inspector.failure());
                output.abandon();
                return Failure;
            }
            sources[i].disk = &inspected[i];
        }
        MergedDisk merged = mergeDisk(static_cast<std::int32_t>(index), sources);
        if (merged.bytes.empty() ||
            written > d88::MaxImagePosition - static_cast<std::int64_t>(merged.bytes.size())) {
            say(options.output, d88info::concat("cannot write: the merged image would reach past "
                                                "the ",
                                                d88::MaxImagePosition,
                                                " bytes that D88 positions reach; nothing "
                                                "written"));
            output.abandon();
            return Failure;
        }
        merged.report.namesDiffer = !sameness.labelled[index] && !sameNames(sources);
        describeCutFiles(merged);
        if (!output.write(merged.bytes.data(), merged.bytes.size(), error)) {
            say(options.output, "cannot write: " + error);
            return Failure;
        }
        written += static_cast<std::int64_t>(merged.bytes.size());
        count(report, merged.report);
        report.disks.push_back(std::move(merged.report));
    }
    if (!output.commit(error)) {
        say(options.output, "cannot write: " + error);
        return Failure;
    }
    if (!printReport(report, options.json)) {
        return Failure;
    }
    return report.clean() ? Clean : NotClean;
}

}  // namespace d88merge
