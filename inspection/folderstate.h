#pragma once
// The folder's end state: which files tolvcut's run over an image leaves,
// and from which disk each comes. tolvcut walks the disks in file order (the
// first 64 of them, those its reader's directory holds) and, on each disk it
// recognises, writes every file of the disk's plan whose run yields a byte,
// as many bytes as the run yields; a file of that name written earlier is
// replaced. A run that yields nothing writes nothing: tolvcut warns that the
// data is not on the disk, and an earlier disk's file stays. A read of the
// image that fails ends the run where it happens.
//
// The state is built a disk at a time as the inspection streams the disks
// past, from each disk's verdict alone: what it keeps is small (names,
// bytes, states, damage), whatever the disks hold.

#include <cstdint>

#include "inspection/report.h"

namespace d88info {

// The state of the file `file` of a disk's plan, once cut.
FileState fileState(const PlannedFile& file);

// "complete", "short", "damaged".
const char* fileStateName(FileState state);

// Takes the files that tolvcut's run writes from `disk`, the next disk of
// the image, into `folder`. A disk it does not recognise, or whose plan
// cuts nothing, changes nothing; nor does any disk after the run stopped.
void addDisk(FolderState& folder, const DiskReport& disk);

// The run stops at disk `index`, where a read of the file failed: the disks
// after it are not taken.
void stopAt(FolderState& folder, std::int32_t index);

}  // namespace d88info
