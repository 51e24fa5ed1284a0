#include "inspection/imagehashes.h"

#include <algorithm>
#include <memory>

// The whole file and its disks are hashed side by side on two threads where
// the standard library has threads (not MinGW's win32 thread model), else
// one after the other.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#define TOLVCUT_HASH_THREADS 1
#include <thread>
#endif

#include "inspection/hashing.h"
#include "series/catalogue.h"
#include "series/labelsector.h"

namespace d88info {

namespace {

// The pieces the file is read in: large enough that the reads cost little
// against the hashing, small enough to be no matter.
constexpr std::size_t HashBufferSize = std::size_t{1} << 20;

}  // namespace

bool hashFile(FileBytes& bytes, const std::vector<DiskSpan>& disks, ImageHashes& hashes) {
    std::vector<std::uint8_t> buffer(HashBufferSize);
    Hasher whole;
    // The disks follow one another in the file, each from its header to
    // its size field's end; one is hashed at a time, as the read passes it.
    std::size_t next = 0;
    std::unique_ptr<Hasher> current;
    std::int64_t currentEnd = 0;
    const std::int64_t size = bytes.size();
    hashes.disks.clear();
    for (std::int64_t at = 0; at < size;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(size - at, HashBufferSize));
        if (!bytes.read(at, buffer.data(), count)) {
            return false;
        }
#ifdef TOLVCUT_HASH_THREADS
        // Every byte of a disk is hashed twice, once for the file and once
        // for the disk: the two go on at once, each on its own hashes.
        std::thread wholeFile([&whole, &buffer, count] { whole.add(buffer.data(), count); });
#else
        whole.add(buffer.data(), count);
#endif
        const std::int64_t end = at + static_cast<std::int64_t>(count);
        for (std::int64_t from = at; from < end;) {
            if (!current) {
                if (next == disks.size() || disks[next].offset >= end) {
                    break;
                }
                from = std::max(from, disks[next].offset);
                current = std::make_unique<Hasher>();
                currentEnd = disks[next].offset + disks[next].bytesPresent;
            }
            const std::int64_t to = std::min(end, currentEnd);
            current->add(buffer.data() + (from - at), static_cast<std::size_t>(to - from));
            from = to;
            if (to == currentEnd) {
                hashes.disks.push_back(DiskHashes{disks[next], current->finish()});
                current.reset();
                ++next;
            }
        }
#ifdef TOLVCUT_HASH_THREADS
        wholeFile.join();
#endif
        at = end;
    }
    // Disks of no bytes in the file (none such in a chain, but a caller's
    // list may hold them) hash as empty.
    for (; next < disks.size(); ++next) {
        hashes.disks.push_back(
            DiskHashes{disks[next], current ? current->finish() : Hasher().finish()});
        current.reset();
    }
    hashes.file = whole.finish();
    return true;
}

bool CutFileHasher::addDisk(d88::D88Image& reader, const DiskReport& disk) {
    const Verdict& verdict = disk.tolvcut;
    if (verdict.kind != VerdictKind::Recognised || verdict.files.empty()) {
        return true;
    }
    const series::ExtractionPlan* plan =
        series::extractionPlan(verdict.title, static_cast<char>(*verdict.letter));
    if (plan == nullptr || !reader.selectDisk(disk.index)) {
        return false;
    }
    reader.setSectorRange(series::FirstSectorNumber, series::LastSectorNumber);
    series::PlannedFile planned[series::MaxPlannedFiles];
    const int count = series::listPlannedFiles(*plan, planned);
    for (const PlannedFile& file : verdict.files) {
        if (file.bytes == 0) {
            continue;  // nothing written: an earlier disk's copy stays
        }
        const auto entry =
            std::find_if(planned, planned + count,
                         [&](const series::PlannedFile& p) { return file.name == p.name; });
        if (entry == planned + count) {
            return false;
        }
        const std::int32_t length = std::max(entry->entry.length, 0);
        run_.resize(std::max(run_.size(), static_cast<std::size_t>(length)));
        const series::SectorAddress first = series::firstSectorOf(entry->entry);
        if (reader.readRun(first.track, first.c, first.h, first.r, first.n, run_.data(), length) !=
            file.bytes) {
            return false;
        }
        files_[file.name] = CutFileHashes{
            file.name, disk.index, hashBytes(run_.data(), static_cast<std::size_t>(file.bytes))};
    }
    return true;
}

std::vector<CutFileHashes> CutFileHasher::files() const {
    std::vector<CutFileHashes> files;
    files.reserve(files_.size());
    for (const auto& [name, file] : files_) {
        files.push_back(file);
    }
    return files;
}

}  // namespace d88info
