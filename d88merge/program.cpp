#include "d88merge/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88merge/imagemerge.h"
#include "d88merge/mergedoutput.h"
#include "d88merge/mergejson.h"
#include "d88merge/mergetext.h"
#include "d88merge/sizebound.h"
#include "files/fileidentity.h"
#include "image/d88layout.h"
#include "inspection/asciitext.h"
#include "inspection/cataloguematch.h"
#include "inspection/diskchain.h"
#include "inspection/dumpcatalogue.h"
#include "inspection/hexdigest.h"
#include "inspection/imagefile.h"
#include "inspection/imagehashes.h"
#include "inspection/imagewindow.h"
#include "inspection/inspection.h"

namespace d88merge {

namespace {

using d88info::pathForText;

void say(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "d88merge: %s: %s\n", pathForText(path).c_str(), what.c_str());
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
            say(options.output, "is the input " + pathForText(image) +
                                    ": the merged image goes to a file of its own; nothing "
                                    "written");
            return true;
        }
    }
    return false;
}

// Whether OUT is the file that standard output or standard error goes to
// (`-o /dev/stdout`, or `-o r.txt > r.txt`): the image would replace what
// the shell opened for the report or the messages. Said on standard error.
bool outputIsAStandardStream(const Options& options) {
    constexpr int StandardOutput = 1;
    constexpr int StandardError = 2;
    const FileIdentity output = identifyPath(options.output.c_str());
    if (!output.known) {
        return false;
    }
    const char* stream = isSameFile(output, identifyStandardStream(StandardOutput))  ? "output"
                         : isSameFile(output, identifyStandardStream(StandardError)) ? "error"
                                                                                     : nullptr;
    if (stream == nullptr) {
        return false;
    }
    say(options.output, std::string("is the file that standard ") + stream +
                            " goes to: the merged image goes to a file of its own; nothing "
                            "written");
    return true;
}

// The images of the command line, each file once: a file given again, by
// any name or through a link, as the output check knows files, is one dump,
// and would otherwise outvote another. Each repeat is warned of; where
// fewer than two files are left, that is the usage error of one image, and
// it says why.
bool distinctImages(const std::vector<std::string>& given, std::vector<std::string>& images) {
    std::vector<FileIdentity> identities;
    std::vector<std::pair<std::string, std::string>> repeats;  // the image, its earlier name
    for (const std::string& image : given) {
        const FileIdentity identity = identifyPath(image.c_str());
        std::size_t earlier = 0;
        while (earlier < images.size() &&
               !(identity.known && isSameFile(identity, identities[earlier]))) {
            ++earlier;
        }
        if (earlier < images.size()) {
            repeats.emplace_back(image, images[earlier]);
            continue;
        }
        images.push_back(image);
        identities.push_back(identity);
    }
    if (images.size() < 2) {
        std::string names;
        for (std::size_t i = 0; i < given.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ") + pathForText(given[i]);
        }
        std::fprintf(stderr, "d88merge: give two or more IMAGEs to merge: %s are the same file\n",
                     names.c_str());
        return false;
    }
    for (const auto& [image, earlier] : repeats) {
        std::fprintf(stderr, "d88merge: warning: %s is the same file as %s: merged once\n",
                     pathForText(image).c_str(), pathForText(earlier).c_str());
    }
    return true;
}

// The window each input is read through: a disk of any real medium whole
// (a 1.44 MB disk takes 1.52 MB as D88), and less than d88info's, as the
// merge holds one for every input.
constexpr std::size_t MergeWindowSize = std::size_t{2} << 20;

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
        input->inspector = std::make_unique<d88info::ImageInspector>(
            path, input->file, true, MergeWindowSize, d88info::RecordWalk::Bounded);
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

// The report goes out once the merged image is in place, so that it never
// says of an image that is not there that it was written. Where it cannot be
// written the run fails all the same, and says that the image is there.
bool printReport(const MergeReport& report, bool json) {
    const std::string text = json ? renderMergeJson(report) : renderMergeText(report);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr,
                     "d88merge: cannot write standard output: %s; the merged image is written "
                     "to %s all the same\n",
                     std::strerror(errno != 0 ? errno : EIO), report.output.c_str());
        return false;
    }
    return true;
}

#ifdef TOLVCUT_HAVE_GCRYPT
// The disks of the finished image, its chain walked as the inspection walks
// any file's: a window of a disk header's size is all the walk reads.
bool mergedDiskSpans(d88info::ImageFile& image, std::vector<d88info::DiskSpan>& spans) {
    d88info::ImageWindow window(image, d88::DiskHeaderSize);
    const d88info::DiskChain chain = d88info::walkDiskChain(window);
    return !window.failed() && d88info::diskSpans(window, chain, 0, chain.diskCount, spans);
}
#endif

// The finished image read back for its SHA-1 (its header is written last,
// so no hash taken on the way would be of the file as it is), where this
// build has a hashing library, and with --match its disks' hashes too,
// matched against `catalogue`. Said on standard error where it cannot be.
bool hashMergedImage(const std::string& path, const d88info::DumpCatalogue* catalogue,
                     MergeReport& report) {
#ifdef TOLVCUT_HAVE_GCRYPT
    d88info::ImageFile image;
    std::string why;
    d88info::ImageHashes hashes;
    std::vector<d88info::DiskSpan> spans;
    if (!image.open(path, why) || (catalogue != nullptr && !mergedDiskSpans(image, spans)) ||
        !d88info::hashFile(image, spans, hashes)) {
        say(path, "cannot read the merged image back for its SHA-1: " +
                      (why.empty() ? image.failure() : why) + "; it is written all the same");
        return false;
    }
    report.sha1 = d88info::hexOf(hashes.file.sha1);
#ifdef TOLVCUT_HAVE_RAPIDXML
    if (catalogue != nullptr) {
        const d88info::DumpCatalogue& lists = *catalogue;
        report.matched = true;
        const auto keep = [&](std::int32_t disk, const d88info::FileHashes& of) {
            for (const d88info::CatalogueMatch& found : d88info::match(lists, of, path)) {
                report.matches.push_back({disk, found.kind == d88info::MatchKind::same,
                                          lists.listFile(*found.rom), found.rom->entryName,
                                          found.rom->description, found.rom->romName});
            }
        };
        keep(-1, hashes.file);
        for (const d88info::DiskHashes& disk : hashes.disks) {
            keep(disk.span.index, disk.hashes);
        }
    }
#endif
#else
    (void)path;
    (void)catalogue;
    (void)report;
#endif
    return true;
}

// The merged image into its new file.
class MergedImageFile final : public ImageOutput {
public:
    explicit MergedImageFile(MergedOutputFile& file) : file_(file) {}

    bool append(const std::uint8_t* bytes, std::size_t size, std::string& error) override {
        return file_.write(bytes, size, error);
    }

    bool writeAt(std::uint64_t position, const std::uint8_t* bytes, std::size_t size,
                 std::string& error) override {
        return file_.writeAt(position, bytes, size, error);
    }

private:
    MergedOutputFile& file_;
};

// Bytes of a merged image counted, not kept: its size alone.
class DiscardedImage final : public ImageOutput {
public:
    bool append(const std::uint8_t*, std::size_t, std::string&) override { return true; }
    bool writeAt(std::uint64_t, const std::uint8_t*, std::size_t, std::string&) override {
        return true;
    }
};

// Whether the merged image of the inputs could pass the bytes D88 positions
// reach, by their disk headers (sizebound.h): only then is it merged once
// without being written, to know before anything is written.
bool mayPassReach(const std::vector<std::unique_ptr<Input>>& inputs) {
    std::int64_t guess = 0;
    for (const auto& input : inputs) {
        guess += guessedMergedSize(input->file, input->inspector->summary().diskCount);
    }
    return guess > d88::MaxImagePosition;
}

// Merges the images afresh, writing nothing: false, with `error`, where the
// merged image would pass the bytes D88 positions reach. Any other failure
// is left to the merge that writes.
bool mergedImageFits(const Options& options, std::string& error) {
    std::vector<std::unique_ptr<Input>> inputs;
    if (!openInputs(options, inputs)) {
        return true;
    }
    MergeInputs merged;
    for (const auto& input : inputs) {
        merged.inspectors.push_back(input->inspector.get());
        merged.paths.push_back(input->path);
    }
    MergeReport report;
    const DiskSameness sameness = checkInputs(merged, report);
    DiscardedImage image;
    return !sameness.same ||
           mergeImages(merged, sameness, image, report, error) != MergeEnd::TooLarge;
}

}  // namespace

int mergeFiles(const Options& given) {
    Options options = given;
    options.images.clear();
    if (!distinctImages(given.images, options.images)) {
        return Failure;
    }
    if (outputIsAnInput(options) || outputIsAStandardStream(options)) {
        return Failure;
    }
    std::vector<std::unique_ptr<Input>> inputs;
    if (!openInputs(options, inputs)) {
        return Failure;
    }
    // Every list is read before anything is merged or written.
#ifdef TOLVCUT_HAVE_RAPIDXML
    d88info::DumpCatalogue catalogue;
    for (const std::string& list : options.matchLists) {
        if (const auto fault = catalogue.addList(list)) {
            std::fprintf(stderr, "d88merge: %s; nothing written\n",
                         d88info::escapeBytes(fault->message()).c_str());
            return Failure;
        }
    }
    for (const std::string& file : catalogue.listsWithoutEntries(0)) {
        std::fprintf(stderr, "d88merge: %s: holds no entries: nothing matches it\n",
                     d88info::escapeBytes(file).c_str());
    }
    const d88info::DumpCatalogue* lists = options.matchLists.empty() ? nullptr : &catalogue;
#else
    const d88info::DumpCatalogue* lists = nullptr;
#endif
    MergeReport report;
    report.output = options.output;
    MergeInputs merged;
    for (const auto& input : inputs) {
        merged.inspectors.push_back(input->inspector.get());
        merged.paths.push_back(input->path);
    }
    const DiskSameness sameness = checkInputs(merged, report);
    if (!sameness.same) {
        std::fprintf(stderr, "d88merge: not dumps of the same disks: %s; nothing written\n",
                     sameness.why.c_str());
        return Failure;
    }
    std::string error;
    if (mayPassReach(inputs) && !mergedImageFits(options, error)) {
        say(options.output, "cannot write: " + error + "; nothing written");
        return Failure;
    }
    MergedOutputFile output;
    if (!output.create(options.output, error)) {
        say(options.output, "cannot write: " + error);
        return Failure;
    }
    MergedImageFile image(output);
    switch (mergeImages(merged, sameness, image, report, error)) {
        case MergeEnd::Merged:
            break;
        case MergeEnd::ReadFailed:
        case MergeEnd::TooManyRecordsWalked:
            output.abandon();
            std::fprintf(stderr, "d88merge: %s; nothing written\n", error.c_str());
            return Failure;
        case MergeEnd::TooLarge:
        case MergeEnd::WriteFailed:
            output.abandon();
            say(options.output, "cannot write: " + error + "; nothing written");
            return Failure;
    }
    if (!output.commit(error)) {
        say(options.output, "cannot write: " + error);
        return Failure;
    }
    if (!hashMergedImage(options.output, lists, report)) {
        return Failure;
    }
    if (!printReport(report, options.json)) {
        return Failure;
    }
    return report.clean() ? Clean : NotClean;
}

}  // namespace d88merge
