/*
 * Merges whole disk images a disk at a time. checkInputs comes first: it fills the report's input
 * list and decides whether the inputs hold the same disks, and mergeImages takes that answer. For
 * each disk index mergeImages draws the next disk from the inputs that still have one, hands them
 * to mergeDisk with a sink leading to the output, then adds the result to the report. The running
 * total of bytes written sets both where a disk starts and how much room it has. mergeImageBytes
 * runs the same two steps with inputs and output held in memory.
 */
#include "d88merge/imagemerge.h"

#include <algorithm>
#include <memory>
#include <string>

#include "d88merge/cutfiles.h"
#include "d88merge/diskmerge.h"
#include "inspection/asciitext.h"
#include "inspection/memorybytes.h"

namespace d88merge {

namespace {

// A disk's name as the report shows it: its name field up to the first
// zero byte. What follows that byte is no part of the name.
std::string shownName(const d88info::DiskReport& disk) {
    const auto end = std::find(disk.nameField.begin(), disk.nameField.end(), 0);
    return std::string(disk.nameField.begin(), end);
}

// Whether the disks that `sources` holds have the same name, as shown.
bool sameNames(const std::vector<MergeSource>& sources) {
    // Disks are compared with the first one held, which is enough since equality carries over;
    // inputs without the disk are passed over, so a single holder gives true.
    const d88info::DiskReport* first = nullptr;
    for (const MergeSource& source : sources) {
        if (source.disk == nullptr) {
            continue;
        }
        if (first == nullptr) {
            first = source.disk;
        } else if (shownName(*source.disk) != shownName(*first)) {
            return false;
        }
    }
    return true;
}

// Adds one disk's counts to the image's totals; a left-out track counts by its records, so two
// tracks of 9 and 16 records add 25.
void count(MergeReport& report, const DiskMerge& disk) {
    report.damagedRecords += disk.damagedRecords;
    report.conflicts += disk.conflictRecords;
    for (const LeftOut& track : disk.leftOut) {
        report.leftOut += track.records;
    }
    for (const MergedFile& file : disk.files) {
        report.damagedFiles += file.clean ? 0 : 1;
    }
}

// One disk's bytes into the image's output, at the disk's position.
class DiskInImage final : public DiskSink {
public:
    // Holds the caller's error string by reference: DiskSink's calls carry no error, so this is
    // how the output's reason reaches mergeImages. Only writeAt needs the start, since disks are
    // appended in order.
    DiskInImage(ImageOutput& output, std::uint64_t start, std::string& error)
        : output_(output), start_(start), error_(error) {}

    bool append(const std::uint8_t* bytes, std::size_t size) override {
        return output_.append(bytes, size, error_);
    }

    bool writeAt(std::size_t offset, const std::uint8_t* bytes, std::size_t size) override {
        return output_.writeAt(start_ + offset, bytes, size, error_);
    }

private:
    ImageOutput& output_;
    std::uint64_t start_;
    std::string& error_;
};

// The merged image held in memory.
class ImageInMemory final : public ImageOutput {
public:
    explicit ImageInMemory(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool append(const std::uint8_t* bytes, std::size_t size, std::string&) override {
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        return true;
    }

    bool writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t size,
                 std::string&) override {
        // Overwrites without growing the vector, so the range must lie within bytes appended
        // already.
        std::copy(bytes, bytes + size, bytes_.begin() + static_cast<std::ptrdiff_t>(position));
        return true;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Whether the inspection of the disk just given stopped at the most records
// walked: a table whose slots each start before the last one's in a track of
// thousands of records would else have every slot's records walked and kept.
// No dump comes near it.
bool walkStopped(const d88info::ImageInspector& inspector) {
    const std::vector<d88info::Problem>& problems = inspector.problems();
    return std::any_of(problems.begin(), problems.end(), [](const d88info::Problem& problem) {
        return problem.code == d88info::ProblemCode::TooManyRecordsWalked;
    });
}

}  // namespace

DiskSameness checkInputs(const MergeInputs& inputs, MergeReport& report) {
    std::vector<d88::D88Image*> readers;
    std::vector<std::size_t> diskCounts;
    report.inputs.clear();
    for (std::size_t i = 0; i < inputs.inspectors.size(); ++i) {
        const std::size_t disks = inputs.inspectors[i]->summary().diskCount;
        const d88info::DiskChain& chain = inputs.inspectors[i]->chain();
        report.inputs.push_back(
            InputSummary{inputs.paths[i], disks, chain.end(), chain.size - chain.end()});
        // Counts inputs with bytes past the chain's end: a file of 1000 bytes whose chain ends at
        // 900 has 100 left over and adds one.
        report.unreadInputs += chain.size > chain.end() ? std::size_t{1} : std::size_t{0};
        readers.push_back(&inputs.inspectors[i]->reader());
        diskCounts.push_back(disks);
        report.diskCountsDiffer = report.diskCountsDiffer || disks != diskCounts.front();
    }
    return checkSameDisks(readers, diskCounts);
}

MergeEnd mergeImages(const MergeInputs& inputs, const DiskSameness& sameness, ImageOutput& output,
                     MergeReport& report, std::string& error) {
    const std::size_t count = inputs.inspectors.size();
    std::size_t disks = 0;
    for (d88info::ImageInspector* inspector : inputs.inspectors) {
        disks = std::max(disks, inspector->summary().diskCount);
        // The merge reports no problem of the inspection's own: none is
        // kept, each disk's only counted.
        inspector->keepNoProblems();
    }
    std::int64_t written = 0;
    std::size_t listed = 0;  // entries of the report's lists of records
    // Sized once and never resized, since sources point into it. Each round overwrites the
    // reports, so whatever reads a source's disk must finish within that round.
    std::vector<d88info::DiskReport> inspected(count);
    std::vector<MergeSource> sources(count);
    for (std::size_t index = 0; index < disks; ++index) {
        for (std::size_t i = 0; i < count; ++i) {
            d88info::ImageInspector& inspector = *inputs.inspectors[i];
            // Reset each round, so an input that has run out of disks shows null and not its disk
            // of the round before.
            sources[i] = MergeSource{&inspector.window(), nullptr};
            if (!inspector.moreDisks()) {
                continue;
            }
            inspected[i] = inspector.nextDisk();
            if (inspector.failed()) {
                error = d88info::pathForText(inputs.paths[i]) + ": " + inspector.failure();
                return MergeEnd::ReadFailed;
            }
            if (walkStopped(inspector)) {
                error = d88info::concat(
                    d88info::pathForText(inputs.paths[i]), ": disk ", index,
                    ": its track table makes the walk of its tracks pass ",
                    d88info::MaxRecordsWalked,
                    " records, the most d88merge walks on one disk (its slots start inside one "
                    "another's tracks); not merged");
                return MergeEnd::TooManyRecordsWalked;
            }
            sources[i].disk = &inspected[i];
        }
        // The disk may take what D88's positions leave after the disks before it.
        const auto room = static_cast<std::size_t>(inputs.reach - written);
        DiskInImage sink(output, static_cast<std::uint64_t>(written), error);
        // The list allowance is shared by the whole image: entries listed for earlier disks are
        // taken off it. The subtraction is unsigned, so it relies on mergeDisk keeping to the
        // allowance it is given.
        MergedDisk merged = mergeDisk(static_cast<std::int32_t>(index), sources, room, &sink,
                                      HeldDiskSize, MaxListedRecords - listed);
        if (merged.failed) {
            return MergeEnd::WriteFailed;
        }
        if (merged.tooLarge) {
            error = inputs.reach == d88::MaxImagePosition
                        ? d88info::concat("the merged image would reach past the ",
                                          d88::MaxImagePosition, " bytes that D88 positions reach")
                        : d88info::concat("the merged image would take more than ", inputs.reach,
                                          " bytes");
            return MergeEnd::TooLarge;
        }
        // Names are compared only where the sameness result does not mark this index as labelled;
        // labelled therefore needs an entry for each index up to the largest disk count.
        merged.report.namesDiffer = !sameness.labelled[index] && !sameNames(sources);
        describeCutFiles(merged);
        written += static_cast<std::int64_t>(merged.size);
        // Qualified because the local count, the number of inputs, hides the function.
        d88merge::count(report, merged.report);
        listed += merged.report.replaced.size() + merged.report.conflicts.size() +
                  merged.report.damaged.size() + merged.report.partialRecords.size();
        report.disks.push_back(std::move(merged.report));
    }
    return MergeEnd::Merged;
}

bool mergeImageBytes(const std::vector<std::vector<std::uint8_t>>& images,
                     std::vector<std::uint8_t>& merged, MergeReport& report, std::string& error,
                     std::int64_t reach) {
    // Held by pointer so that the objects stay put as the vectors grow: inspectors read through
    // the byte sources, and inputs keeps raw pointers to the inspectors. Declared in this order,
    // the inspectors are destroyed before the sources they read.
    std::vector<std::unique_ptr<d88info::MemoryBytes>> files;
    std::vector<std::unique_ptr<d88info::ImageInspector>> inspectors;
    MergeInputs inputs;
    inputs.reach = reach;
    for (std::size_t i = 0; i < images.size(); ++i) {
        files.push_back(std::make_unique<d88info::MemoryBytes>(images[i].data(), images[i].size()));
        inspectors.push_back(std::make_unique<d88info::ImageInspector>(
            inputName(i), *files.back(), true, d88info::WindowSize, d88info::RecordWalk::Bounded));
        if (!inspectors.back()->summary().looksLikeD88) {
            error = inputName(i) + ": not merged: it does not look like a D88 image";
            return false;
        }
        inputs.inspectors.push_back(inspectors.back().get());
        inputs.paths.push_back(inputName(i));
    }
    const DiskSameness sameness = checkInputs(inputs, report);
    if (!sameness.same) {
        error = sameness.why;
        return false;
    }
    // Emptied before the merge because output positions count from the vector's start. The
    // refusals above leave the caller's bytes as they were.
    merged.clear();
    ImageInMemory output(merged);
    if (mergeImages(inputs, sameness, output, report, error) != MergeEnd::Merged) {
        merged.clear();
        return false;
    }
    return true;
}

}  // namespace d88merge
