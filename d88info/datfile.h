#pragma once
// d88info --dat: images as a catalogue of verified dumps, in the XML the ROM
// managers share (the Logiqx datafile), which --match reads back. A game for
// each image file, named by the file's name without its folder and last
// extension (a second game of that name "NAME (2)", a third "NAME (3)": a
// datafile's game names are unique), with a rom for the whole file (named by
// the file's name), one for each disk ("NAME#diskN", N counted from 0 as
// d88info counts) and one for each file tolvcut's run leaves ("NAME/MUS103").
// Names are written as they are where they are UTF-8, the XML printer
// escaping & < > " in turn; a byte that is not part of UTF-8 text, a control
// character or a backslash is written \xNN, as d88info's text shows it.
//
// A list of verified dumps must not pass a bad dump for a good one: the rom
// of a disk that is damaged or short, and the whole file's rom when any of
// its disks is (or the file's chain of disks is damaged), carry
// status="baddump".

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "inspection/imagehashes.h"
#include "inspection/report.h"

namespace d88info {

struct CataloguedImage {
    std::string path;  // as given
    ImageHashes hashes;
    std::set<std::int32_t> badDisks;  // the disks that are damaged or short
    bool badFile = false;             // a bad disk, or damage to the chain of disks
    std::set<std::string> badFiles;   // the cut files tolvcut writes short or damaged
};

// Marks the bad dumps of `image` by the problems its inspection found: a
// disk is damaged where a problem of it is an error (data is missing or lies
// where it cannot be read) or a record's damage (a status of a failed read, a
// data size other than its size code's; a mark is no damage), and short
// where its size field runs past the file's end; a cut file where the
// folder's copy is short or damaged (`folder` null: none is judged). Returns
// what makes it a bad dump, "disk 0 is damaged (sector-status)", or nothing
// for a good one.
std::string judgeDump(CataloguedImage& image, const std::vector<Problem>& problems,
                      const FolderState* folder);

// The document, from its XML declaration to its last line's end.
std::string renderDat(const std::vector<CataloguedImage>& images, const std::string& version);

}  // namespace d88info
