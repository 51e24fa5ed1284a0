#include "d88info/commandline.h"

#include <CLI/CLI.hpp>
#include <limits>

#include "d88info/program.h"

namespace d88info {

namespace {

// --compare A B, in place of IMAGE...: one of the two is required, and the
// options that pick a disk or list tracks do not go with a comparison.
void addCompareOption(CLI::App& app, Options& options) {
    CLI::Option* compare =
        app.add_option("--compare", options.compare,
                       "Compare two images, A and B: the records that differ, and whether "
                       "tolvcut would cut the same files from both")
            ->type_name("IMAGE")
            ->expected(2);
    for (const char* other : {"IMAGE", "--disk", "--tracks", "--sectors"}) {
        compare->excludes(app.get_option(other));
    }
    app.callback([&options] {
        if (options.images.empty() && options.compare.empty()) {
            throw CLI::RequiredError("IMAGE");
        }
    });
}

}  // namespace

std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
    CLI::App app{
        "Shows what is in D88 disk image files: the disks, their tracks and sectors, the problems "
        "found, and whether tolvcut recognises each disk and what it would cut from it.",
        "d88info"};
    app.set_version_flag("--version", "d88info " D88INFO_VERSION);
    std::int32_t disk = 0;
    CLI::Option* diskOption =
        app.add_option("--disk", disk, "Only disk N of each file, counted from 0")
            ->type_name("N")
            ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()));
    app.add_flag("--tracks", options.tracks, "A line for each present track");
    app.add_flag("--sectors", options.sectors,
                 "A line for each sector record, under its track's line");
    app.add_flag("--json", options.json,
                 "One JSON document for each file, on one line, with every track and sector");
    app.add_option("IMAGE", options.images, "D88 image files");
    addCompareOption(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the program successfully; the rest are usage errors.
        return app.exit(error) == 0 ? Clean : Failure;
    }
    if (diskOption->count() > 0) {
        options.disk = disk;
    }
    return std::nullopt;
}

}  // namespace d88info
