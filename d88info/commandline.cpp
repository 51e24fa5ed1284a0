#include "d88info/commandline.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>

#include "d88info/program.h"
#include "d88info/recorddump.h"

namespace d88info {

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
    app.add_flag("--all", options.all, "Every problem on a line of its own, not grouped by code");
    CLI::Option* dump =
        app.add_option("--dump", options.dump,
                       "Only the record DISK:SLOT:RECORD (record: its index within the track) of "
                       "the one IMAGE: its header's fields and its data as hexdump -C shows it")
            ->type_name("DISK:SLOT:RECORD")
            ->check([](const std::string& place) {
                return parseRecordPlace(place) ? std::string()
                                               : std::string("not DISK:SLOT:RECORD: ") + place;
            });
    app.add_flag("--raw", options.raw, "With --dump, the record's data bytes alone")->needs(dump);
    app.add_option("IMAGE", options.images, "D88 image files")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the program successfully; the rest are usage errors.
        return app.exit(error) == 0 ? Clean : Failure;
    }
    if (diskOption->count() > 0) {
        options.disk = disk;
    }
    if (options.dump && options.images.size() != 1) {
        std::fprintf(stderr, "d88info: --dump takes one IMAGE\n");
        return Failure;
    }
    return std::nullopt;
}

}  // namespace d88info
