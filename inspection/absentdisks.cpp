/*
 * Collects the titles of the game disks in the folder state, then checks both letters of each
 * title against those same disks. A disk that has an extraction plan but is not held becomes an
 * AbsentDisk, its file names taken from the plan. Each name is then looked up among the folder's
 * files.
 */
#include "inspection/absentdisks.h"

#include <algorithm>
#include <set>

#include "series/catalogue.h"

namespace d88info {

namespace {

constexpr char GameDiskLetters[] = {'A', 'B'};

bool holds(const std::vector<SourceDisk>& disks, int title, char letter) {
    return std::any_of(disks.begin(), disks.end(), [&](const SourceDisk& disk) {
        return disk.title == title && disk.letter == letter;
    });
}

std::optional<SourceDisk> folderCopy(const FolderState& folder, const std::string& name) {
    const auto file = std::find_if(folder.files.begin(), folder.files.end(),
                                   [&](const FolderFile& held) { return held.name == name; });
    if (file == folder.files.end()) {
        return std::nullopt;
    }
    return file->disk;
}

}  // namespace

std::vector<AbsentDisk> absentDisks(const FolderState& folder) {
    // The set keeps each title once and in ascending order, so the result needs no sorting. With
    // only title 1's disk A held, A is skipped and B is reported if it has a plan.
    std::set<int> titles;
    for (const SourceDisk& disk : folder.gameDisks) {
        titles.insert(disk.title);
    }
    std::vector<AbsentDisk> absent;
    for (const int title : titles) {
        for (const char letter : GameDiskLetters) {
            const series::ExtractionPlan* plan = series::extractionPlan(title, letter);
            if (plan == nullptr || holds(folder.gameDisks, title, letter)) {
                continue;
            }
            series::PlannedFile planned[series::MaxPlannedFiles];
            const int count = series::listPlannedFiles(*plan, planned);
            AbsentDisk disk{title, letter, {}};
            for (int i = 0; i < count; ++i) {
                disk.files.push_back(
                    AbsentFile{planned[i].name, folderCopy(folder, planned[i].name)});
            }
            absent.push_back(std::move(disk));
        }
    }
    return absent;
}

}  // namespace d88info
