/*
 * Builds the report for people by appending to one string: a heading, the inputs, renderDisk for
 * each disk, then the verdict and what sha1Line adds. Empty lists write nothing, so the length
 * follows what there is to tell, and details are indented under the input or disk they belong to.
 * Paths, disk names and catalogue texts pass through escapeBytes or pathForText on their way in.
 * The verdict rests on the report's counts and not on the lines written, so it holds even where
 * the lists were cut short.
 */
#include "d88merge/mergetext.h"

#include <algorithm>

#include "d88merge/imagemerge.h"
#include "d88merge/mergedbytes.h"
#include "image/d88image.h"
#include "inspection/asciitext.h"

namespace d88merge {

namespace {

using d88info::concat;
using d88info::counted;
using d88info::escapeBytes;
using d88info::RecordAddress;

// Shared by the replaced, conflict, damaged and partial record lines, so that a record reads the
// same in each; the parts and their order are those of the JSON.
std::string addressText(const RecordAddress& address) {
    return concat("slot ", address.slot, " C ", address.c, " H ", address.h, " R ", address.r,
                  " N ", address.n);
}

std::string inputList(const std::vector<std::size_t>& inputs) {
    std::string text;
    for (const std::size_t input : inputs) {
        // The text is empty only before the first name, so the comma goes before each later one:
        // {0, 2} gives "A, C", and no inputs give an empty string.
        text += (text.empty() ? "" : ", ") + inputName(input);
    }
    return text;
}

std::string nameText(const std::array<std::uint8_t, d88::DiskNameSize>& name) {
    // Without a zero byte, end is the array's end and the name takes the full size.
    const auto end = std::find(name.begin(), name.end(), 0);
    return escapeBytes(name.data(), static_cast<std::size_t>(end - name.begin()));
}

// `inputs` is the number of all images merged, against which the disk's holders are compared to
// tell whether some image lacks it.
void renderDisk(std::string& text, const DiskMerge& disk, std::size_t inputs) {
    text += concat("disk ", disk.index, " \"", nameText(disk.name),
                   "\": ", counted(static_cast<std::size_t>(disk.records), "record", "records"));
    std::string from;
    for (std::size_t i = 0; i < disk.recordsFrom.size(); ++i) {
        // Inputs that gave nothing are skipped, but i still counts them, so the names stay right:
        // {120, 0, 8} gives "120 from A, 8 from C".
        if (disk.recordsFrom[i] > 0) {
            from += concat(from.empty() ? "" : ", ", disk.recordsFrom[i], " from ", inputName(i));
        }
    }
    text += (from.empty() ? "" : ": " + from) + "\n";
    // front() needs at least one holder; the holders are taken to be non-empty here.
    if (disk.holders.size() < inputs) {
        text += "  only in " + inputList(disk.holders) + "; its header from " +
                inputName(disk.holders.front()) + "\n";
    }
    if (disk.namesDiffer) {
        text +=
            "  warning: the disk names differ, and the labels cannot tell whether the disks "
            "are the same: merged as disk " +
            std::to_string(disk.index) + " of each\n";
    }
    // The parentheses speak of the copy that was replaced: "from B (A: data CRC error)" means that
    // A's copy was damaged and B's took its place.
    for (const Replacement& replaced : disk.replaced) {
        text += "  replaced " + addressText(replaced.address) + " from " +
                inputName(replaced.from) + " (" + inputName(replaced.base) + ": " + replaced.why +
                ")\n";
    }
    // Only inputs with an undamaged copy are named; one that holds the record damaged does not
    // appear.
    for (const Conflict& conflict : disk.conflicts) {
        text += "  conflict " + addressText(conflict.address) + ": the undamaged copies of " +
                inputList(conflict.inputs) + " differ, no majority; kept " +
                inputName(conflict.kept) + "\n";
    }
    for (const StillDamaged& damaged : disk.damaged) {
        // A record of a disk or track that one input alone holds has no other
        // copy to be outvoted by or to agree with.
        if (damaged.copies.size() == 1) {
            const CopyDamage& only = damaged.copies.front();
            text += "  damaged " + addressText(damaged.address) + " in " + inputName(only.input) +
                    ", the only input that holds it (" + std::string(only.what) + ")\n";
            continue;
        }
        // With two copies this gives, for example, "A: data CRC error; B: data size 0 for 256".
        // "In every input" below means every input that holds the record.
        std::string copies;
        for (const CopyDamage& copy : damaged.copies) {
            copies += (copies.empty() ? "" : "; ") + inputName(copy.input) + ": " +
                      std::string(copy.what);
        }
        text += "  damaged " + addressText(damaged.address) + " in every input (" + copies +
                "); kept " + inputName(damaged.kept) +
                (damaged.majority ? ", the data most copies hold" : "") + "\n";
    }
    for (const PartialTrack& track : disk.partialTracks) {
        text += concat("  track slot ", track.slot, " only in ", inputList(track.holders),
                       "; based on ", inputName(track.base), "\n");
    }
    for (const LeftOut& track : disk.leftOut) {
        text += concat("  track slot ", track.slot, ": ", track.records,
                       track.records == 1 ? " record" : " records",
                       " left out: a track holds at most ", d88::MaxRecordsPerTrack, "\n");
    }
    for (const PartialRecord& record : disk.partialRecords) {
        text += "  record " + addressText(record.address) + " only in " +
                inputList(record.holders) + "; from " + inputName(record.from) + "\n";
    }
    // The limit is shared by all disks, so a later disk can have this line with few or no entries
    // listed above it.
    if (disk.unlisted > 0) {
        text +=
            concat("  ", counted(disk.unlisted, "entry", "entries"),
                   " more not listed: the report lists at most ", MaxListedRecords, " records\n");
    }
    // This must come before the test of recognised, which may end the disk's text: otherwise a
    // disk too large to judge would look like one tolvcut does not know.
    if (disk.notJudged) {
        text += concat("  tolvcut: not judged: the merged disk holds more than the ", HeldDiskSize,
                       " bytes or ", MaxHeldRecords, " records held for it\n");
    }
    if (!disk.recognised) {
        return;
    }
    text += "  tolvcut " + disk.label + ": " +
            (disk.files.empty() ? std::string("nothing to cut")
                                : counted(disk.files.size(), "file", "files")) +
            "\n";
    for (const MergedFile& file : disk.files) {
        text += "    " + file.name + ": ";
        // Sectors from other inputs are named for a clean file only; for a damaged one the line is
        // kept to what is wrong, and the JSON still lists them.
        if (file.clean) {
            text += "clean";
            std::string sectors;
            for (const FileSector& sector : file.fromOthers) {
                sectors += concat(sectors.empty() ? "" : ", ", "slot ", sector.slot, " R ",
                                  sector.r, " from ", inputName(sector.from));
            }
            text += sectors.empty() ? "" : " (" + sectors + ")";
        } else {
            text += "still damaged: ";
            std::string what;
            // A file can be both short and damaged, and then both are told: "4096 of 8192 bytes",
            // the stop if there is one, then "; " and the damage. A file of full length shows the
            // damage alone, and its stop is not printed.
            if (file.bytes < file.expected) {
                what = concat(file.bytes, " of ", file.expected, " bytes");
                what += file.stop.empty() ? "" : ", " + file.stop;
            }
            if (!file.damage.empty()) {
                what += (what.empty() ? "" : "; ") + file.damage;
            }
            text += what;
        }
        text += "\n";
    }
}

}  // namespace

namespace {

// The merged image's SHA-1, where this build computes one, and with
// --match a line for each rom it or a disk of it matches.
std::string sha1Line(const MergeReport& report) {
    std::string text = report.sha1.empty() ? "" : "merged image: SHA-1 " + report.sha1 + "\n";
    // Returning here keeps "in none of the lists" from being said when no list was searched.
    if (!report.matched) {
        return text;
    }
    for (const MergeMatch& found : report.matches) {
        // A disk of -1 gives "merged image", 2 gives "merged disk 2". An entry that is not the
        // same agrees in name and size only, which the end of the line spells out.
        text += (found.disk < 0 ? std::string("merged image")
                                : "merged disk " + std::to_string(found.disk)) +
                (found.same ? ": same as " : ": differs from ") + d88info::escapeBytes(found.rom) +
                " of " + d88info::escapeBytes(found.entry) + " \"" +
                d88info::escapeBytes(found.description) + "\" in " +
                d88info::pathForText(found.list) +
                (found.same ? ""
                            : ": its name and size, other bytes (another dump, or a damaged one)") +
                "\n";
    }
    if (report.matches.empty()) {
        text += "merged image: in none of the lists\n";
    }
    return text;
}

}  // namespace

std::string renderMergeText(const MergeReport& report) {
    std::string text = "d88merge: " + counted(report.inputs.size(), "image", "images") +
                       " merged into " + d88info::pathForText(report.output) + "\n";
    for (std::size_t i = 0; i < report.inputs.size(); ++i) {
        const InputSummary& input = report.inputs[i];
        text += "  " + inputName(i) + ": " + d88info::pathForText(input.path) + ", " +
                counted(input.diskCount, "disk", "disks") + "\n";
        // unreadFrom is of use only when some bytes were left unread.
        if (input.unreadBytes > 0) {
            // The offset tells the reason: below MaxImagePosition the chain of disks had ended
            // earlier, while at or beyond it the bytes are out of reach of D88 positions.
            text += concat(
                "    not read: ", counted(input.unreadBytes, "byte", "bytes"), " from offset ",
                input.unreadFrom, " on, ",
                input.unreadFrom < d88::MaxImagePosition
                    ? std::string("after the end of its chain of disks")
                    : concat("past the ", d88::MaxImagePosition, " bytes that D88 positions reach"),
                "\n");
        }
    }
    if (report.diskCountsDiffer) {
        text += "warning: the images hold different numbers of disks: merged disk by disk\n";
    }
    for (const DiskMerge& disk : report.disks) {
        renderDisk(text, disk, report.inputs.size());
    }
    // Both ways out append sha1Line, so the hash and the matches follow the verdict whether or not
    // the image is clean.
    if (report.clean()) {
        text += "merged image: clean\n";
        return text + sha1Line(report);
    }
    std::string why;
    // Zero counts are skipped: 2 damaged records and 1 left out give "2 records still damaged, 1
    // record left out". The calls below must cover each count that clean() tests; one tested there
    // but not added here could leave "not clean: " without a reason.
    const auto add = [&](std::size_t count, const char* one, const char* many) {
        if (count > 0) {
            why += (why.empty() ? "" : ", ") + counted(count, one, many);
        }
    };
    add(report.damagedRecords, "record still damaged", "records still damaged");
    add(report.conflicts, "conflict", "conflicts");
    add(report.damagedFiles, "file still damaged", "files still damaged");
    // leftOut is signed, unlike the other counts, and is converted to fit the parameter of add.
    add(static_cast<std::size_t>(report.leftOut), "record left out", "records left out");
    add(report.unreadInputs, "input not read to its end", "inputs not read to their ends");
    text += "merged image: not clean: " + why + "\n";
    return text + sha1Line(report);
}

}  // namespace d88merge
