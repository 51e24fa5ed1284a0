#include "d88info/program.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "d88info/comparisonjson.h"
#include "d88info/comparisontext.h"
#include "d88info/datfile.h"
#include "d88info/decodedtext.h"
#include "d88info/hashesreport.h"
#include "d88info/imagematches.h"
#include "d88info/jsonreport.h"
#include "d88info/matchtext.h"
#include "d88info/recorddump.h"
#include "d88info/textreport.h"
#include "inspection/asciitext.h"
#include "inspection/comparison.h"
#include "inspection/dumpcatalogue.h"
#include "inspection/imagefile.h"
#include "inspection/inspection.h"
#include "inspection/suppliedhashes.h"

namespace d88info {

namespace {

int rank(int status) {
    return status == Failure ? 2 : status == ProblemsFound ? 1 : 0;
}

void sayCannot(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "d88info: %s: %s\n", pathForText(path).c_str(), escapeBytes(why).c_str());
}

// Opens the image at `path` into `image`, or says on standard error why it
// cannot.
bool openImage(ImageFile& image, const std::string& path) {
    std::string error;
    if (image.open(path, error)) {
        return true;
    }
    sayCannot(path, error);
    return false;
}

// Standard output, as a report goes to it piece by piece. The first write
// that fails is remembered with its reason, and the report stops there: the
// reports of the other files would have nowhere to go either.
class ReportOutput {
public:
    void put(const char* bytes, std::size_t size) {
        if (!failed_ && std::fwrite(bytes, 1, size, stdout) != size) {
            fail();
        }
    }
    void put(const std::string& text) { put(text.data(), text.size()); }

    // Whether a write has failed so far.
    bool failed() const { return failed_; }

    // Ends the report: flushed at once, so that a full disk or a closed
    // descriptor is found while errno still says why, and not taken for a
    // report that was written. A failure is said on standard error.
    bool finish() {
        if (!failed_ && std::fflush(stdout) != 0) {
            fail();
        }
        if (failed_) {
            std::fprintf(stderr, "d88info: cannot write standard output: %s\n",
                         escapeBytes(std::strerror(reason_)).c_str());
        }
        return !failed_;
    }

private:
    void fail() {
        failed_ = true;
        reason_ = errno;
    }

    bool failed_ = false;
    int reason_ = 0;
};

bool writeOutput(const std::string& text) {
    ReportOutput output;
    output.put(text);
    return output.finish();
}

// --dump: the record on standard output (with --raw its data alone, byte for
// byte), or why there is none on standard error. The record is named by its
// place, or else by its address (the command line took one or the other).
int dumpOnFile(const std::string& path, ImageInspector& inspector, const Options& options) {
    const std::optional<RecordPlaceName> place = parseRecordPlace(*options.dump);
    const std::optional<RecordAddressName> address =
        place ? std::nullopt : parseRecordAddress(*options.dump);
    const std::int32_t index = place ? place->disk : address->disk;
    std::string text;
    std::string error;
    if (static_cast<std::size_t>(index) >= inspector.summary().diskCount) {
        std::fprintf(stderr, "d88info: %s: no disk %d (the file holds %zu)\n",
                     pathForText(path).c_str(), index, inspector.summary().diskCount);
        return Failure;
    }
    inspector.skipTo(static_cast<std::size_t>(index));
    const DiskReport disk = inspector.nextDisk();
    const bool dumped = place
                            ? dumpRecord(disk, inspector.window(), *place, options.raw, text, error)
                            : dumpRecordByAddress(disk, inspector.window(), inspector.reader(),
                                                  *address, options.raw, text, error);
    if (inspector.failed()) {
        sayCannot(path, inspector.failure());
        return Failure;
    }
    if (!dumped) {
        std::fprintf(stderr, "d88info: %s: %s\n", pathForText(path).c_str(), error.c_str());
        return Failure;
    }
#ifdef _WIN32
    if (options.raw) {
        _setmode(_fileno(stdout), _O_BINARY);
    }
#endif
    return writeOutput(text) ? Clean : Failure;
}

// The report, text or JSON, as the inspection goes: begun before the first
// disk, a disk at a time, ended after the last.
class ReportWriter {
public:
    ReportWriter(const Options& options, ReportOutput& output)
        : detail_{options.tracks, options.sectors, options.all},
          sink_([&output](const char* bytes, std::size_t size) { output.put(bytes, size); }),
          output_(output) {
        detail_.decoded = terminalShowsUtf8();
        if (options.json) {
            json_ = std::make_unique<JsonReportWriter>(sink_);
        }
    }

    // `checks`' catalogue and `found` with --match: the file's matches
    // under its first lines in the text, and each disk's under its fields
    // (both as JSON's `matches`).
    void begin(const ImageSummary& summary, bool afterAnother, const Checks& checks,
               const ImageMatches* found) {
        checks_ = &checks;
        found_ = found;
        if (json_) {
            json_->begin(summary);
        } else {
            output_.put((afterAnother ? "\n" : "") + renderTextStart(summary));
#ifdef TOLVCUT_HAVE_RAPIDXML
            if (found_ != nullptr) {
                output_.put(renderMatchLines(*checks_->catalogue, found_->file));
            }
#endif
        }
    }

    void disk(const DiskReport& disk, ProblemRange problems) {
        std::function<void(JsonWriter&)> more;  // the JSON's members after the disk's
        std::string fields;                     // the text's lines after its fields
#ifdef TOLVCUT_HAVE_RAPIDXML
        const std::vector<CatalogueMatch>* matches =
            found_ != nullptr ? found_->ofDisk(disk.index) : nullptr;
        if (matches != nullptr && json_) {
            more = [&](JsonWriter& json) { writeJsonMatches(json, *checks_->catalogue, *matches); };
        } else if (matches != nullptr) {
            fields = renderMatchLines(*checks_->catalogue, *matches);
        }
#endif
        if (json_) {
            json_->disk(disk, more);
        } else {
            writeTextDisk(disk, problems, detail_, sink_, fields);
        }
    }

    // `folder` null: a report of one disk alone, which has no end state.
    // `hashes` with --hashes, after the rest.
    // JSON's `matches` of the file with --match, after them.
    void end(const FolderState* folder, const std::vector<Problem>& problems, bool looksLikeD88,
             const ImageHashes* hashes) {
        if (json_) {
            std::function<void(JsonWriter&)> more;
#ifdef TOLVCUT_HAVE_RAPIDXML
            if (found_ != nullptr) {
                more = [&](JsonWriter& json) {
                    writeJsonMatches(json, *checks_->catalogue, found_->file);
                };
            }
#endif
            json_->end(folder, problems, looksLikeD88, hashes, more);
            output_.put("\n", 1);
        } else {
            if (folder != nullptr) {
                output_.put(renderTextFolder(*folder));
            }
            writeTextProblems(problems, detail_, sink_);
            if (hashes != nullptr) {
                output_.put(renderTextHashes(*hashes));
            }
        }
    }

    // A report cut short. A document that has begun to go out is ended
    // where it stopped, its line ended, so that the next file's starts a line
    // of its own; one that has not goes out not at all. The text says what
    // it has said, and what the folder holds where tolvcut's run stops at
    // the same failure.
    void abandon(const FolderState* folder) {
        if (json_) {
            if (json_->abandon()) {
                output_.put("\n", 1);
            }
        } else if (folder != nullptr) {
            output_.put(renderTextFolder(*folder));
        }
    }

private:
    TextDetail detail_;
    JsonSink sink_;
    ReportOutput& output_;
    std::unique_ptr<JsonReportWriter> json_;
    const Checks* checks_ = nullptr;
    const ImageMatches* found_ = nullptr;
};

// The hashes of the file and of the disks of `spans`: from `checks`' hash
// values where there are some, else computed. False, with the reason in
// `failure`, where a read fails or a range has no hash values.
bool hashImage(const std::string& path, ImageFile& image, const std::vector<DiskSpan>& spans,
               const Checks& checks, ImageHashes& hashes, std::string& failure) {
    if (checks.supplied != nullptr) {
        const auto take = [&](std::int64_t offset, std::int64_t length, FileHashes& into) {
            const FileHashes* given = checks.supplied->find(path, offset, length);
            if (given == nullptr) {
                failure = "the hash values give no range at " + std::to_string(offset) + " of " +
                          std::to_string(length) + " bytes of it";
                return false;
            }
            into = *given;
            return true;
        };
        if (!take(0, image.size(), hashes.file)) {
            return false;
        }
        for (const DiskSpan& span : spans) {
            hashes.disks.push_back({span, {}});
            if (!take(span.offset, span.bytesPresent, hashes.disks.back().hashes)) {
                return false;
            }
        }
        return true;
    }
#ifdef TOLVCUT_HAVE_GCRYPT
    if (!hashFile(image, spans, hashes)) {
        failure = image.failure();
        return false;
    }
    return true;
#else
    failure = "this d88info is built without libgcrypt, and no hash values are given";
    return false;
#endif
}

}  // namespace

bool readChecks(const Options& options, DumpCatalogue& catalogue, SuppliedHashes& supplied) {
    if (options.hashValues) {
        if (const auto why = supplied.read(*options.hashValues)) {
            sayCannot(*options.hashValues, *why);
            return false;
        }
    }
#ifdef TOLVCUT_HAVE_RAPIDXML
    for (const std::string& list : options.matchLists) {
        if (const auto error = catalogue.addList(list)) {
            std::fprintf(stderr, "d88info: %s\n", escapeBytes(error->message()).c_str());
            return false;
        }
    }
    for (const std::string& file : catalogue.listsWithoutEntries(0)) {
        std::fprintf(stderr, "d88info: %s: holds no entries: nothing matches it\n",
                     escapeBytes(file).c_str());
    }
#else
    (void)catalogue;
#endif
    return true;
}

int worseStatus(int a, int b) {
    return rank(a) >= rank(b) ? a : b;
}

int reportOnFile(const std::string& path, const Options& options, Output& output,
                 const Checks& checks) {
    ImageFile image;
    if (!openImage(image, path)) {
        return Failure;
    }
    // The report stops at the most records walked, and says so.
    ImageInspector inspector(path, image, options.sectors || options.dump, WindowSize,
                             RecordWalk::Bounded);
    if (inspector.failed()) {
        sayCannot(path, inspector.failure());
        return Failure;
    }
    if (options.dump) {
        return dumpOnFile(path, inspector, options);
    }
    const ImageSummary& summary = inspector.summary();
    if (options.disk.has_value()) {
        if (static_cast<std::size_t>(*options.disk) >= summary.diskCount) {
            std::fprintf(stderr, "d88info: %s: no disk %d (the file holds %zu)\n",
                         pathForText(path).c_str(), *options.disk, summary.diskCount);
            return Failure;
        }
        inspector.skipTo(static_cast<std::size_t>(*options.disk));
    }
    // With --match the file and its disks are hashed first, in one pass
    // over it, so that each disk's matches go out with the disk; with
    // --hashes alone what the hashes need of each disk is kept as it goes.
    const bool matching = checks.catalogue != nullptr;
    const bool hashed = options.hashes || matching;
    std::vector<DiskSpan> spans;
    std::optional<ImageHashes> hashes;
    std::optional<ImageMatches> matches;
    if (matching) {
        const std::size_t first = options.disk ? static_cast<std::size_t>(*options.disk) : 0;
        const std::size_t count = options.disk ? 1 : summary.diskCount;
        hashes.emplace();
        std::string failure;
        if (!diskSpans(inspector.window(), inspector.chain(), first, count, spans)) {
            sayCannot(path, inspector.failure());
            return Failure;
        }
        if (!hashImage(path, image, spans, checks, *hashes, failure)) {
            sayCannot(path, failure);
            return Failure;
        }
#ifdef TOLVCUT_HAVE_RAPIDXML
        matches = matchImage(*checks.catalogue, path, *hashes);
#endif
        // The matches are all the report needs of them, but for --hashes.
        std::vector<DiskSpan>().swap(spans);
        if (!options.hashes) {
            hashes.reset();
        }
    }
#ifdef TOLVCUT_HAVE_GCRYPT
    CutFileHasher cuts;
#endif
    // Each disk goes out as soon as it is inspected, and is let go.
    ReportOutput written;
    ReportWriter report(options, written);
    report.begin(summary, output.printed, checks, matches ? &*matches : nullptr);
    output.printed = true;
    std::size_t reported = 0;
    while (inspector.moreDisks() && !written.failed()) {
        const std::size_t before = inspector.problems().size();
        const DiskReport disk = inspector.nextDisk();
        if (inspector.failed()) {
            report.abandon(inspector.folder());
            written.finish();
            sayCannot(path, inspector.failure());
            return Failure;
        }
        ++reported;
        if (hashed && !matching) {
            spans.push_back(spanOf(disk));
        }
#ifdef TOLVCUT_HAVE_GCRYPT
        if (options.hashes) {
            if (!cuts.addDisk(inspector.reader(), disk)) {
                report.abandon(inspector.folder());
                written.finish();
                sayCannot(path, "cannot read: the file changed while being read");
                return Failure;
            }
        }
#endif
        const Problem* problems = inspector.problems().data();
        report.disk(disk, ProblemRange{problems + before, problems + inspector.problems().size()});
        if (options.disk.has_value()) {
            break;  // the one disk asked for; the file's own problems are not its
        }
        if (inspector.problemsFull()) {
            break;  // too-many-problems: the report ends with this disk
        }
    }
    if (!options.disk.has_value()) {
        inspector.finish();
    }
    if (matching) {
        // The hashes block lists the disks the report does.
        if (hashes) {
            hashes->disks.resize(std::min(reported, hashes->disks.size()));
        }
    } else if (hashed && !written.failed()) {
        hashes.emplace();
        std::string failure;
        if (!hashImage(path, image, spans, checks, *hashes, failure)) {
            report.abandon(inspector.folder());
            written.finish();
            sayCannot(path, failure);
            return Failure;
        }
    }
#ifdef TOLVCUT_HAVE_GCRYPT
    if (hashes) {
        hashes->files = cuts.files();
    }
#endif
    report.end(inspector.folder(), inspector.problems(), summary.looksLikeD88,
               options.hashes && hashes ? &*hashes : nullptr);
    if (!written.finish()) {
        output.failed = true;
        return Failure;
    }
    const bool problems = countProblems(inspector.problems(), Severity::Error) +
                              countProblems(inspector.problems(), Severity::Warning) >
                          0;
    return problems ? ProblemsFound : Clean;
}

int catalogueFiles(const Options& options) {
#if defined(TOLVCUT_HAVE_GCRYPT) && defined(TOLVCUT_HAVE_RAPIDXML)
    std::vector<CataloguedImage> images;
    int status = Clean;
    for (const std::string& path : options.images) {
        ImageFile image;
        if (!openImage(image, path)) {
            status = Failure;
            continue;
        }
        ImageInspector inspector(path, image, false);
        std::vector<DiskSpan> spans;
        CutFileHasher cuts;
        bool read = !inspector.failed();
        while (read && inspector.moreDisks()) {
            const DiskReport disk = inspector.nextDisk();
            if (inspector.failed()) {
                break;
            }
            spans.push_back(spanOf(disk));
            if (!cuts.addDisk(inspector.reader(), disk)) {
                sayCannot(path, "cannot read: the file changed while being read");
                read = false;
            }
        }
        if (read && inspector.failed()) {
            sayCannot(path, inspector.failure());
            read = false;
        }
        if (!read) {
            status = Failure;
            continue;
        }
        inspector.finish();
        if (!inspector.summary().looksLikeD88) {
            sayCannot(path, "left out of the catalogue: this does not look like a D88 image");
            status = worseStatus(status, ProblemsFound);
            continue;
        }
        CataloguedImage catalogued{path, {}, {}, false, {}};
        if (!hashFile(image, spans, catalogued.hashes)) {
            sayCannot(path, image.failure());
            status = Failure;
            continue;
        }
        catalogued.hashes.files = cuts.files();
        const std::string bad = judgeDump(catalogued, inspector.problems(), inspector.folder());
        if (!bad.empty()) {
            sayCannot(path, "catalogued as a bad dump: " + bad);
        }
        images.push_back(std::move(catalogued));
        if (countProblems(inspector.problems(), Severity::Error) +
                countProblems(inspector.problems(), Severity::Warning) >
            0) {
            status = worseStatus(status, ProblemsFound);
        }
    }
    if (status == Failure) {
        return Failure;
    }
    return writeOutput(renderDat(images, D88INFO_VERSION)) ? status : Failure;
#else
    (void)options;
    return Failure;
#endif
}

int compareFiles(const std::string& pathA, const std::string& pathB, const Options& options) {
    const std::string paths[2] = {pathA, pathB};
    ImageFile files[2];
    std::unique_ptr<ImageInspector> inspectors[2];
    // Both are tried, so that what is wrong with either is said at once.
    bool usable = true;
    for (int i = 0; i < 2; ++i) {
        if (!openImage(files[i], paths[i])) {
            usable = false;
            continue;
        }
        // Each of the two windows holds half of what one file's would: the
        // two together hold no more than the inspection of one file.
        inspectors[i] = std::make_unique<ImageInspector>(paths[i], files[i], false, WindowSize / 2);
        if (inspectors[i]->failed()) {
            sayCannot(paths[i], inspectors[i]->failure());
            usable = false;
        } else if (!inspectors[i]->summary().looksLikeD88) {
            std::fprintf(stderr, "d88info: %s: not compared: it does not look like a D88 image\n",
                         pathForText(paths[i]).c_str());
            usable = false;
        }
    }
    if (!usable) {
        return Failure;
    }
    // The two are read in step, a pair of disks at a time, and each pair goes
    // out as soon as it is compared.
    ImageInspector& a = *inspectors[0];
    ImageInspector& b = *inspectors[1];
    DiskPairComparer comparer(ComparedFile{a.window(), a.reader()},
                              ComparedFile{b.window(), b.reader()});
    ReportOutput output;
    const JsonSink sink = [&output](const char* bytes, std::size_t size) {
        output.put(bytes, size);
    };
    std::unique_ptr<ComparisonJsonWriter> json;
    ComparisonTextWriter text;
    if (options.json) {
        json = std::make_unique<ComparisonJsonWriter>(sink);
        json->begin(a.summary(), b.summary());
    } else {
        output.put(text.begin(a.summary(), b.summary()));
    }
    const auto failed = [&]() -> const std::string* {
        for (int i = 0; i < 2; ++i) {
            if (inspectors[i]->failed()) {
                return &paths[i];
            }
        }
        return nullptr;
    };
    const std::size_t count = std::max(a.summary().diskCount, b.summary().diskCount);
    bool identical = a.summary().diskCount == b.summary().diskCount;
    TrailingComparison trailing;
    for (std::size_t i = 0; i < count && !output.failed(); ++i) {
        std::optional<DiskReport> disks[2];
        bool troubled[2] = {true, true};
        for (int side = 0; side < 2; ++side) {
            ImageInspector& inspector = *inspectors[side];
            if (!inspector.moreDisks()) {
                continue;
            }
            const std::size_t before = inspector.problems().size();
            disks[side] = inspector.nextDisk();
            const Problem* problems = inspector.problems().data();
            troubled[side] =
                anyTrouble(ProblemRange{problems + before, problems + inspector.problems().size()});
            inspector.forgetProblems();  // the comparison needs no more of them
        }
        const DiskComparison disk =
            comparer.compare(static_cast<std::int32_t>(i), disks[0] ? &*disks[0] : nullptr,
                             troubled[0], disks[1] ? &*disks[1] : nullptr, troubled[1]);
        const bool last = i + 1 == count;
        if (last) {
            trailing =
                compareTrailingBytes(a.window(), a.chain().end(), b.window(), b.chain().end());
        }
        if (const std::string* path = failed()) {
            if (json && json->abandon()) {
                output.put("\n", 1);
            }
            output.finish();
            sayCannot(*path, inspectors[path == &paths[0] ? 0 : 1]->failure());
            return Failure;
        }
        identical = identical && disk.differenceCount() == 0 && countDifferingFiles(disk) == 0;
        if (json) {
            json->disk(disk, last && trailing.differs());
        } else {
            output.put(text.disk(disk));
        }
    }
    identical = identical && !trailing.differs();
    if (json) {
        json->end(identical);
        output.put("\n", 1);
    } else {
        output.put(text.end(trailing, identical, count));
    }
    if (!output.finish()) {
        return Failure;
    }
    return identical ? Clean : ImagesDiffer;
}

}  // namespace d88info
