#include "inspection/folderstate.h"

#include <algorithm>

namespace d88info {

FileState fileState(const PlannedFile& file) {
    if (file.bytes < file.expected) {
        return FileState::Short;
    }
    return file.damage.empty() ? FileState::Complete : FileState::Damaged;
}

const char* fileStateName(FileState state) {
    switch (state) {
        case FileState::Complete:
            return "complete";
        case FileState::Short:
            return "short";
        case FileState::Damaged:
            return "damaged";
    }
    return "";
}

void addDisk(FolderState& folder, const DiskReport& disk) {
    const Verdict& verdict = disk.tolvcut;
    if (folder.stoppedAt || verdict.kind != VerdictKind::Recognised || verdict.files.empty()) {
        return;
    }
    const SourceDisk source{disk.index, verdict.title, static_cast<char>(*verdict.letter)};
    if (std::none_of(folder.gameDisks.begin(), folder.gameDisks.end(), [&](const SourceDisk& game) {
            return game.title == source.title && game.letter == source.letter;
        })) {
        folder.gameDisks.push_back(source);
    }
    for (const PlannedFile& planned : verdict.files) {
        // The files stay in the order of their names, as a listing of the
        // folder shows them; a plan has a dozen at most.
        const auto at = std::lower_bound(
            folder.files.begin(), folder.files.end(), planned.name,
            [](const FolderFile& file, const std::string& name) { return file.name < name; });
        const bool held = at != folder.files.end() && at->name == planned.name;
        if (planned.bytes == 0) {
            if (held) {
                at->notOn.push_back(source);
            }
            continue;
        }
        const FolderFile written{planned.name,
                                 source,
                                 planned.bytes,
                                 planned.expected,
                                 fileState(planned),
                                 planned.damage,
                                 planned.marks,
                                 {},
                                 {}};
        if (!held) {
            folder.files.insert(at, written);
            continue;
        }
        // The disks that did not hold the earlier copy's data come before
        // this one: they no longer follow the disk the folder's file is from.
        std::vector<ReplacedCopy> replaced = std::move(at->replaced);
        replaced.push_back(ReplacedCopy{at->disk, at->bytes, at->state});
        *at = written;
        at->replaced = std::move(replaced);
    }
}

void stopAt(FolderState& folder, std::int32_t index) {
    if (!folder.stoppedAt) {
        folder.stoppedAt = index;
    }
}

}  // namespace d88info
