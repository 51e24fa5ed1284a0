#include "inspection/imagewindow.h"

#include <algorithm>
#include <cstring>

namespace d88info {

namespace {

// How far a record or a search that runs past its disk's end extends the
// window at once: into the next disk, which the window holds next.
constexpr std::size_t ExtensionStep = std::size_t{64} << 10;

constexpr std::size_t HeaderSize = d88::DiskHeaderSize;

}  // namespace

ImageWindow::ImageWindow(FileBytes& file, std::size_t capacity)
    : file_(file),
      size_(std::max<std::int64_t>(file.size(), 0)),
      reach_(std::min<std::int64_t>(size_, d88::MaxImagePosition)),
      // The window never holds more than the file, nor less than a header.
      capacity_(static_cast<std::size_t>(std::min<std::int64_t>(
          static_cast<std::int64_t>(std::max(capacity, HeaderSize)), size_))) {}

const std::uint8_t* ImageWindow::keptHeader(std::int64_t offset) const {
    const auto found = std::lower_bound(keptOffsets_.begin(), keptOffsets_.end(), offset);
    if (found != keptOffsets_.end() && *found == offset) {
        return keptHeaders_.data() +
               static_cast<std::size_t>(found - keptOffsets_.begin()) * HeaderSize;
    }
    return offset == lastHeaderOffset_ ? lastHeader_ : nullptr;
}

// A kept header that holds [position, position + count): its bytes from
// `position` on, `length` of them.
const std::uint8_t* ImageWindow::keptHeaderHolding(std::int64_t position, std::size_t count,
                                                   std::size_t& length) const {
    // The header that starts at or before `position`, nearest to it.
    const auto after = std::upper_bound(keptOffsets_.begin(), keptOffsets_.end(), position);
    std::int64_t offset = -1;
    if (after != keptOffsets_.begin()) {
        offset = *(after - 1);
    }
    if (lastHeaderOffset_ >= 0 && lastHeaderOffset_ <= position && lastHeaderOffset_ > offset) {
        offset = lastHeaderOffset_;
    }
    if (offset < 0 || position - offset >= static_cast<std::int64_t>(HeaderSize) ||
        count > HeaderSize - static_cast<std::size_t>(position - offset)) {
        return nullptr;
    }
    const auto into = static_cast<std::size_t>(position - offset);
    length = HeaderSize - into;
    return keptHeader(offset) + into;
}

const std::uint8_t* ImageWindow::header(std::int64_t offset) {
    if (offset < 0 || offset > size_ - static_cast<std::int64_t>(HeaderSize)) {
        return nullptr;
    }
    if (const std::uint8_t* kept = keptHeader(offset)) {
        return kept;
    }
    // The chain's headers come in the order of their offsets: those of the
    // directory are kept in order.
    if (keptOffsets_.size() < static_cast<std::size_t>(d88::MaxDisks) &&
        (keptOffsets_.empty() || keptOffsets_.back() < offset)) {
        if (keptOffsets_.empty()) {
            keptOffsets_.reserve(static_cast<std::size_t>(d88::MaxDisks));
            keptHeaders_.reserve(static_cast<std::size_t>(d88::MaxDisks) * HeaderSize);
        }
        const std::size_t at = keptHeaders_.size();
        keptHeaders_.resize(at + HeaderSize);
        if (!file_.read(offset, keptHeaders_.data() + at, HeaderSize)) {
            keptHeaders_.resize(at);
            return nullptr;
        }
        keptOffsets_.push_back(offset);
        return keptHeaders_.data() + at;
    }
    lastHeaderOffset_ = -1;
    if (!file_.read(offset, lastHeader_, HeaderSize)) {
        return nullptr;
    }
    lastHeaderOffset_ = offset;
    return lastHeader_;
}

bool ImageWindow::holds(std::int64_t position, std::size_t count) const {
    return position >= start_ && static_cast<std::uint64_t>(position - start_) <= length_ &&
           count <= length_ - static_cast<std::size_t>(position - start_);
}

// What the window holds from `position` on moves to its front; the rest goes.
void ImageWindow::dropBefore(std::int64_t position) {
    if (position >= start_ && static_cast<std::uint64_t>(position - start_) <= length_) {
        const auto shift = static_cast<std::size_t>(position - start_);
        if (shift > 0 && shift < length_) {
            std::memmove(buffer_.get(), buffer_.get() + shift, length_ - shift);
        }
        length_ -= shift;
    } else {
        length_ = 0;
    }
    start_ = position;
}

bool ImageWindow::take(std::int64_t from, std::int64_t to) {
    if (holds(from, static_cast<std::size_t>(to - from))) {
        return true;
    }
    if (buffer_ == nullptr) {
        buffer_.reset(new std::uint8_t[capacity_]);
    }
    const std::int64_t held = start_ + static_cast<std::int64_t>(length_);
    if (from < start_ || from > held || to - start_ > static_cast<std::int64_t>(capacity_)) {
        dropBefore(from);
    }
    // What a kept header holds is copied, not read again.
    while (start_ + static_cast<std::int64_t>(length_) < to) {
        const std::int64_t at = start_ + static_cast<std::int64_t>(length_);
        std::size_t kept = 0;
        if (const std::uint8_t* header = keptHeaderHolding(at, 1, kept)) {
            kept = std::min(kept, static_cast<std::size_t>(to - at));
            std::memcpy(buffer_.get() + length_, header, kept);
            length_ += kept;
            continue;
        }
        const auto next = std::upper_bound(keptOffsets_.begin(), keptOffsets_.end(), at);
        const std::int64_t until = next != keptOffsets_.end() ? std::min(*next, to) : to;
        const auto count = static_cast<std::size_t>(until - at);
        if (!file_.read(at, buffer_.get() + length_, count)) {
            return false;
        }
        length_ += count;
    }
    return true;
}

void ImageWindow::beginDisk(std::int64_t start, std::int64_t end) {
    diskStart_ = start;
    diskEnd_ = std::min(end, size_);
    diskFrontier_ = start;
    if (buffer_ == nullptr) {
        buffer_.reset(new std::uint8_t[capacity_]);
    }
    dropBefore(start);
    const std::uint8_t* kept = keptHeader(start);
    if (kept != nullptr && length_ < HeaderSize && start <= size_ - std::int64_t{HeaderSize}) {
        std::memcpy(buffer_.get(), kept, HeaderSize);
        length_ = HeaderSize;
    }
}

ByteSpan ImageWindow::view(std::int64_t position, std::size_t count) {
    if (position < 0 || position >= size_) {
        return ByteSpan{nullptr, 0};
    }
    count = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(std::min(count, capacity_)), size_ - position));
    if (!holds(position, count)) {
        const std::int64_t wanted = position + static_cast<std::int64_t>(count);
        const std::int64_t to =
            position >= diskStart_ && position < diskEnd_ ? readingOn(position, wanted) : wanted;
        if (!take(position, to)) {
            return ByteSpan{nullptr, 0};
        }
    }
    return ByteSpan{buffer_.get() + (position - start_), count};
}

// How far to read at a miss at `position` inside the current disk, where
// [position, wanted) is needed: the walk goes on forward through the disk,
// so a miss past all the window has read of the disk brings the next
// window's worth of it; a miss behind (the verdict reads track 0 again once
// the walk of a disk larger than the window has passed it) brings only what
// is near.
std::int64_t ImageWindow::readingOn(std::int64_t position, std::int64_t wanted) {
    const bool forward = position >= diskFrontier_;
    const std::int64_t ahead =
        static_cast<std::int64_t>(forward ? capacity_ : std::min(capacity_, ExtensionStep));
    const std::int64_t to = std::min(size_, std::max(wanted, std::min(diskEnd_, position + ahead)));
    diskFrontier_ = std::max(diskFrontier_, to);
    return to;
}

d88::HeldBytes ImageWindow::held(std::int64_t position, std::size_t count) {
    const auto lent = [&]() {
        return d88::HeldBytes{buffer_.get() + (position - start_),
                              length_ - static_cast<std::size_t>(position - start_)};
    };
    if (position < 0 || count > capacity_) {
        return d88::HeldBytes{nullptr, 0};
    }
    if (position >= size_) {
        return d88::HeldBytes{nullptr, 0};
    }
    if (holds(position, std::min(count, static_cast<std::size_t>(size_ - position)))) {
        return lent();  // all of them, or all the file holds of them
    }
    // Where the file ends inside the bytes asked for, the window still takes
    // what it holds of them, and lends them up to the end (a search that
    // goes on to the end of the file, once a piece of a run, costs neither
    // a system call nor a copy each time).
    const std::int64_t wanted = std::min(position + static_cast<std::int64_t>(count), size_);
    const auto capacity = static_cast<std::int64_t>(capacity_);
    const std::int64_t held = start_ + static_cast<std::int64_t>(length_);
    // Right after what the window holds, the window reads on; elsewhere a
    // header the chain's walk kept serves (the reader's directory, a disk's
    // header read again after the walk of a large disk moved on).
    const bool follows = length_ > 0 && position >= start_ && position <= held;
    std::size_t length = 0;
    if (!follows) {
        if (const std::uint8_t* kept = keptHeaderHolding(position, count, length)) {
            return d88::HeldBytes{kept, length};
        }
    }
    std::int64_t to = 0;
    if (position >= diskStart_ && position < diskEnd_) {
        // The disk's walk reaches bytes the window does not hold yet.
        to = readingOn(position, wanted);
    } else if (follows && wanted - start_ <= capacity) {
        // Past the disk's end, right after what the window holds: the next
        // disk's bytes, kept for it.
        to = std::min({size_, start_ + capacity,
                       std::max(wanted, position + static_cast<std::int64_t>(ExtensionStep))});
    } else {
        return d88::HeldBytes{nullptr, 0};  // far from the disk: the reader reads it itself
    }
    if (!take(position, std::min(to, size_))) {
        return d88::HeldBytes{nullptr, 0};
    }
    // Fewer than asked where the file ends first: the reader finds the end
    // there, with no read of its own.
    const bool toTheEnd = start_ + static_cast<std::int64_t>(length_) == size_;
    if (!holds(position, count) && !(toTheEnd && holds(position, 0))) {
        return d88::HeldBytes{nullptr, 0};
    }
    return lent();
}

std::size_t ImageWindow::read(std::int64_t position, std::uint8_t* dst, std::size_t count) {
    if (position < 0 || position >= size_) {
        return 0;
    }
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position));
    std::size_t length = 0;
    if (holds(position, count)) {
        std::memcpy(dst, buffer_.get() + (position - start_), count);
    } else if (const std::uint8_t* kept = keptHeaderHolding(position, count, length)) {
        std::memcpy(dst, kept, count);
    } else if (!file_.read(position, dst, count)) {
        return 0;
    }
    return count;
}

}  // namespace d88info
