#include "inspection/imagehashes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

// The whole file and its disks are hashed side by side, each in two parts
// (SHA-1; MD5 and CRC-32), on four threads where the standard library has
// threads (not MinGW's win32 thread model), else one after the other.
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

namespace {

// A piece of a buffer that belongs to a disk: [from, to) of the buffer,
// whether the disk begins there and whether it ends there.
struct DiskPiece {
    std::size_t from;
    std::size_t to;
    bool first;
    bool last;
};

// One part of the hashes of the whole file or of each disk in turn: one of
// the four lanes of work that go on side by side over each buffer.
class HashLane {
public:
    HashLane(HashParts parts, bool wholeFile)
        : parts_(parts), wholeFile_(wholeFile), whole_(parts) {}

    void add(const std::uint8_t* buffer, std::size_t count, const std::vector<DiskPiece>& pieces) {
        if (wholeFile_) {
            whole_.add(buffer, count);
            return;
        }
        for (const DiskPiece& piece : pieces) {
            if (piece.first) {
                disk_.emplace(parts_);
            }
            disk_->add(buffer + piece.from, piece.to - piece.from);
            if (piece.last) {
                disks_.push_back(disk_->finish());
                disk_.reset();
            }
        }
    }

    FileHashes whole() { return whole_.finish(); }
    const std::vector<FileHashes>& disks() const { return disks_; }

private:
    HashParts parts_;
    bool wholeFile_;
    Hasher whole_;
    std::optional<Hasher> disk_;
    std::vector<FileHashes> disks_;
};

}  // namespace

bool hashFile(FileBytes& bytes, const std::vector<DiskSpan>& disks, ImageHashes& hashes) {
    std::vector<std::uint8_t> buffer(HashBufferSize);
    // Every byte of a disk is hashed twice, once for the file and once for
    // the disk, and MD5 costs as much as the other two together: four
    // lanes, so that no one of them waits on another.
    std::array<HashLane, 4> lanes{
        HashLane(HashParts::Sha1, true), HashLane(HashParts::Md5AndCrc32, true),
        HashLane(HashParts::Sha1, false), HashLane(HashParts::Md5AndCrc32, false)};
    // The disks follow one another in the file, each from its header to
    // its size field's end; one is hashed at a time, as the read passes it.
    std::size_t next = 0;
    bool open = false;
    std::int64_t currentEnd = 0;
    std::vector<DiskPiece> pieces;
    const std::int64_t size = bytes.size();
    for (std::int64_t at = 0; at < size;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(size - at, HashBufferSize));
        if (!bytes.read(at, buffer.data(), count)) {
            return false;
        }
        const std::int64_t end = at + static_cast<std::int64_t>(count);
        pieces.clear();
        for (std::int64_t from = at; from < end;) {
            bool first = false;
            if (!open) {
                if (next == disks.size() || disks[next].offset >= end) {
                    break;
                }
                from = std::max(from, disks[next].offset);
                currentEnd = disks[next].offset + disks[next].bytesPresent;
                open = first = true;
            }
            const std::int64_t to = std::min(end, currentEnd);
            const bool last = to == currentEnd;
            pieces.push_back(DiskPiece{static_cast<std::size_t>(from - at),
                                       static_cast<std::size_t>(to - at), first, last});
            from = to;
            if (last) {
                open = false;
                ++next;
            }
        }
#ifdef TOLVCUT_HASH_THREADS
        std::array<std::thread, 3> others;
        for (std::size_t lane = 0; lane < others.size(); ++lane) {
            others[lane] =
                std::thread([&, lane] { lanes[lane + 1].add(buffer.data(), count, pieces); });
        }
        lanes[0].add(buffer.data(), count, pieces);
        for (std::thread& other : others) {
            other.join();
        }
#else
        for (HashLane& lane : lanes) {
            lane.add(buffer.data(), count, pieces);
        }
#endif
        at = end;
    }
    hashes.disks.clear();
    const std::vector<FileHashes>& sha1 = lanes[2].disks();
    const std::vector<FileHashes>& md5AndCrc32 = lanes[3].disks();
    for (std::size_t i = 0; i < sha1.size(); ++i) {
        hashes.disks.push_back(DiskHashes{disks[i], joinParts(sha1[i], md5AndCrc32[i])});
    }
    // Disks of no bytes in the file (none such in a chain, but a caller's
    // list may hold them) hash as empty.
    for (std::size_t i = hashes.disks.size(); i < disks.size(); ++i) {
        hashes.disks.push_back(DiskHashes{disks[i], Hasher().finish()});
    }
    hashes.file = joinParts(lanes[0].whole(), lanes[1].whole());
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
