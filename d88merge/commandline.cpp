#include "d88merge/commandline.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace d88merge {

std::optional<int> parseCommandLine(int argc, char** argv, Options& options) {
    CLI::App app{
        "Merges several dumps of the same D88 disk images, each damaged in other sectors, into "
        "one image: record by record the undamaged copy, and a report of what came from where "
        "and of the files tolvcut cuts from the result.",
        "d88merge"};
    app.set_version_flag("--version", "d88merge " D88MERGE_VERSION);
    // Paths on Windows may start with a slash, as on every other system;
    // options start with dashes everywhere.
    app.allow_windows_style_options(false);
    app.add_option("-o,--output", options.output, "The merged image is written to OUT")
        ->type_name("OUT")
        ->required();
    app.add_flag("--json", options.json, "The report as one JSON document, on one line");
    app.add_option("--match", options.matchLists,
                   "Check the merged image, whole and disk by disk, against the catalogue of "
                   "verified dumps LIST (a folder: every *.xml and *.dat in it); repeatable")
        ->type_name("LIST")
        // One LIST a flag: the arguments after it are the IMAGEs.
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_option("IMAGE", options.images, "Two or more dumps of the same disks")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version end the program successfully; the rest are usage errors.
        return app.exit(error) == 0 ? Clean : Failure;
    }
    if (options.images.size() < 2) {
        std::fprintf(stderr, "d88merge: give two or more IMAGEs to merge\n");
        return Failure;
    }
#if !defined(TOLVCUT_HAVE_GCRYPT) || !defined(TOLVCUT_HAVE_RAPIDXML)
    if (!options.matchLists.empty()) {
        std::fprintf(stderr,
                     "d88merge: --match: this d88merge is built without libgcrypt or RapidXML\n");
        return Failure;
    }
#endif
    if (options.output.empty()) {
        std::fprintf(stderr, "d88merge: -o takes the name of the merged image\n");
        return Failure;
    }
    return std::nullopt;
}

}  // namespace d88merge
