#pragma once
// d88info --dat: images as a catalogue of verified dumps, in the XML the ROM
// managers share (the Logiqx datafile), which --match reads back. A game for
// each image file, named by the file's name without its folder and last
// extension, with a rom for the whole file (named by the file's name), one
// for each disk ("NAME#diskN", N counted from 0 as d88info counts) and one
// for each file tolvcut's run leaves ("NAME/MUS103"). Names are written as
// d88info's text shows them: a byte outside printable ASCII, a backslash or
// a double quote as \xNN; the XML printer escapes & < > in turn.

#include <string>
#include <vector>

#include "inspection/imagehashes.h"

namespace d88info {

struct CataloguedImage {
    std::string path;  // as given
    ImageHashes hashes;
};

// The document, from its XML declaration to its last line's end.
std::string renderDat(const std::vector<CataloguedImage>& images, const std::string& version);

// The file's name without the folders before it.
std::string baseName(const std::string& path);

}  // namespace d88info
