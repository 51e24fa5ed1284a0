#pragma once
// What d88info --hashes and --dat give of an image: the hashes of the whole
// file, of each disk as a file of its own, and of each file tolvcut's run
// leaves in the folder. A catalogue of single-disk images lists the disk's
// bytes: from its header to the end its size field gives.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/d88image.h"
#include "inspection/diskchain.h"
#include "inspection/filebytes.h"
#include "inspection/filehashes.h"
#include "inspection/report.h"

namespace d88info {

// (Inline: a build without a hashing library takes the spans to the hashes
// it is given, imagehashes.cpp not built.)
inline DiskSpan spanOf(const DiskReport& disk) {
    return DiskSpan{disk.index, disk.offset, disk.sizeField, disk.bytesPresent};
}

struct DiskHashes {
    DiskSpan span;
    // Of the bytes the file holds of the disk, bytesPresent of them: fewer
    // than the size field says where it runs past the file's end (the disk
    // is short), and nothing past the end is read.
    FileHashes hashes;
    bool shortened() const { return span.bytesPresent < span.sizeField; }
};

struct CutFileHashes {
    std::string name;
    std::int32_t disk;  // the disk the folder's copy is cut from
    FileHashes hashes;  // of the bytes tolvcut writes
};

struct ImageHashes {
    FileHashes file;
    std::vector<DiskHashes> disks;
    std::vector<CutFileHashes> files;  // in the order of their names
};

// Reads `bytes` once from start to end through a buffer of a fixed size,
// hashing the whole file and, on the way, each disk of `disks` (in file
// order). False where a read fails (bytes.failure() says why).
bool hashFile(FileBytes& bytes, const std::vector<DiskSpan>& disks, ImageHashes& hashes);

// The files tolvcut's run writes, hashed a disk at a time as the inspection
// streams the disks past, as the folder's end state (folderstate.h) takes
// them: a later disk's copy replaces an earlier one's, and a run that
// yields nothing writes nothing. (A read that fails, where the run stops,
// ends the report.)
class CutFileHasher {
public:
    // Reads the runs of `disk`'s plan again through `reader`, on the disk's
    // window, and hashes what each yields. False where the read yields
    // other bytes than the verdict found (the file changed meanwhile).
    bool addDisk(d88::D88Image& reader, const DiskReport& disk);

    std::vector<CutFileHashes> files() const;

private:
    std::map<std::string, CutFileHashes> files_;
    std::vector<std::uint8_t> run_;
};

}  // namespace d88info
