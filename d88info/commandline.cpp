#include "d88info/commandline.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>

#include "d88info/program.h"
#include "d88info/recorddump.h"
#include "inspection/asciitext.h"

namespace d88info {

namespace {

constexpr std::int32_t MaxDiskIndex = std::numeric_limits<std::int32_t>::max();

// A disk index as people write it: decimal digits, nothing else. By the
// usual rules for integers "010" would be octal 8 and "0x1" hexadecimal 1,
// and "08" no number at all.
std::optional<std::int32_t> decimalIndex(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + (digit - '0');
        if (value > MaxDiskIndex) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

std::string checkDiskIndex(const std::string& text) {
    if (decimalIndex(text).has_value()) {
        return "";
    }
    return "\"" + escapeBytes(text) + "\" is not a disk index: give a decimal number from 0 to " +
           std::to_string(MaxDiskIndex);
}

// --compare: the two IMAGEs, A and B, compared in place of reported. A flag
// rather than an option of two values, so that it may stand anywhere on the
// line (`d88info --compare --json A B`); the options that pick a disk, list
// tracks or dump a record do not go with a comparison.
void addCompareOption(CLI::App& app, Options& options) {
    CLI::Option* compare = app.add_flag("--compare", options.compare,
                                        "Compare two images, the IMAGEs A and B: the records that "
                                        "differ, and whether tolvcut would cut the same files "
                                        "from both");
    for (const char* other : {"--disk", "--tracks", "--sectors", "--dump", "--raw"}) {
        compare->excludes(app.get_option(other));
    }
}

#ifdef TOLVCUT_HAVE_GCRYPT
constexpr const char* HashesMissing = nullptr;
#else
constexpr const char* HashesMissing = "libgcrypt";
#endif
#if defined(TOLVCUT_HAVE_GCRYPT) && defined(TOLVCUT_HAVE_RAPIDXML)
constexpr const char* DatMissing = nullptr;
#elif defined(TOLVCUT_HAVE_GCRYPT)
constexpr const char* DatMissing = "RapidXML";
#else
constexpr const char* DatMissing = "libgcrypt";
#endif

#ifdef TOLVCUT_HAVE_RAPIDXML
constexpr const char* MatchMissing = nullptr;
#else
constexpr const char* MatchMissing = "RapidXML";
#endif

// What the help says of an option this build leaves out.
std::string builtWithout(const char* missing) {
    return missing == nullptr ? "" : std::string(" (not in this build: it needs ") + missing + ")";
}

// --hashes and --dat: a report with the hashes, or a catalogue in place of
// a report. Neither goes with a comparison or a dump; a catalogue is XML,
// and none of the report's own options go with it.
void addHashOptions(CLI::App& app, Options& options) {
    CLI::Option* hashes = app.add_flag(
        "--hashes", options.hashes,
        "The size, CRC-32, MD5 and SHA-1 of the whole file, of each disk as a file of its own and "
        "of each file tolvcut would cut, after the report" +
            builtWithout(HashesMissing));
    CLI::Option* dat =
        app.add_flag("--dat", options.dat,
                     "In place of the reports, the IMAGEs as a catalogue of verified dumps, in the "
                     "XML of the ROM managers (Logiqx datafile): a game for each file, a rom for "
                     "the file, each disk and each file tolvcut would cut" +
                         builtWithout(DatMissing));
    for (const char* other : {"--compare", "--dump", "--raw"}) {
        hashes->excludes(app.get_option(other));
    }
    for (const char* other :
         {"--compare", "--dump", "--raw", "--json", "--disk", "--tracks", "--sectors", "--all"}) {
        dat->excludes(app.get_option(other));
    }
    dat->excludes(hashes);
    CLI::Option* match =
        app.add_option(
               "--match", options.matchLists,
               "Check the whole file and each disk against the catalogue of verified dumps "
               "LIST (a Logiqx datafile or a software list; a folder: every *.xml and *.dat in it): "
               "the entries of the same size and SHA-1 (or CRC-32), or of the same name "
               "and size and other bytes; repeatable" +
                   builtWithout(MatchMissing))
            ->type_name("LIST")
            // One LIST a flag: the arguments after it are the IMAGEs.
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
    for (const char* other : {"--compare", "--dump", "--raw", "--dat"}) {
        match->excludes(app.get_option(other));
    }
    CLI::Option* hashValues = app.add_option(
        "--hash-values", options.hashValues,
        "Take the hashes of each file and its disks for --match and --hashes from FILE, a JSON "
        "document of hash values (as the page writes it), in place of computing them");
    hashValues->type_name("FILE");
    for (const char* other : {"--compare", "--dump", "--raw", "--dat"}) {
        hashValues->excludes(app.get_option(other));
    }
}

// The option given, which this build left out: a usage error.
bool refuseMissing(bool given, const char* option, const char* missing) {
    if (!given || missing == nullptr) {
        return false;
    }
    std::fprintf(stderr, "d88info: %s: this d88info is built without %s\n", option, missing);
    return true;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
    CLI::App app{
        "Shows what is in D88 disk image files: the disks, their tracks and sectors, the problems "
        "found, and whether tolvcut recognises each disk and what it would cut from it.",
        "d88info"};
    app.set_version_flag("--version", "d88info " D88INFO_VERSION);
    // Paths on Windows may start with a slash, as on every other system;
    // options start with dashes everywhere.
    app.allow_windows_style_options(false);
    std::string disk;
    CLI::Option* diskOption =
        app.add_option("--disk", disk, "Only disk N of each file, counted from 0, in decimal")
            ->type_name("N")
            ->check(CLI::Validator(checkDiskIndex, ""));
    app.add_flag("--tracks", options.tracks, "A line for each present track");
    app.add_flag("--sectors", options.sectors,
                 "A line for each sector record, under its track's line");
    app.add_flag("--json", options.json,
                 "One JSON document for each file, on one line, with every track and sector");
    app.add_flag("--all", options.all, "Every problem on a line of its own, not grouped by code");
    CLI::Option* dump =
        app.add_option("--dump", options.dump,
                       "Only the record DISK:SLOT:RECORD (record: its index within the track), or "
                       "DISK:C:H:R:N (the record tolvcut's search finds for that address, in the "
                       "slot the disk's layout gives C and H), of the one IMAGE: its header's "
                       "fields and its data as hexdump -C shows it")
            ->type_name("DISK:SLOT:RECORD|DISK:C:H:R:N")
            ->check([](const std::string& place) {
                return parseRecordPlace(place) || parseRecordAddress(place)
                           ? std::string()
                           : std::string("not DISK:SLOT:RECORD or DISK:C:H:R:N: ") + place;
            });
    app.add_flag("--raw", options.raw, "With --dump, the record's data bytes alone")->needs(dump);
    app.add_option("IMAGE", options.images, "D88 image files")->required();
    addCompareOption(app, options);
    addHashOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the program successfully; the rest are usage errors.
        return app.exit(error) == 0 ? Clean : Failure;
    }
    if (diskOption->count() > 0) {
        options.disk = decimalIndex(disk);
    }
    if (options.dump && options.images.size() != 1) {
        std::fprintf(stderr, "d88info: --dump takes one IMAGE\n");
        return Failure;
    }
    // Hashes given by --hash-values stand in for the library that computes them.
    const bool hashesGiven = options.hashValues.has_value();
    if (refuseMissing(options.hashes && !hashesGiven, "--hashes", HashesMissing) ||
        refuseMissing(options.dat, "--dat", DatMissing) ||
        refuseMissing(!options.matchLists.empty(), "--match", MatchMissing) ||
        refuseMissing(!options.matchLists.empty() && !hashesGiven, "--match", HashesMissing)) {
        return Failure;
    }
    if (options.compare && options.images.size() != 2) {
        std::fprintf(stderr, "d88info: --compare takes two IMAGEs, A and B\n");
        return Failure;
    }
    return std::nullopt;
}

}  // namespace d88info
