// The hashes of d88info --hashes and --dat: the three digests against the
// published test vectors, a file fed in pieces, the disks of an image hashed
// on the one pass over it, and the files tolvcut's run leaves.

#include "inspection/hashing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inspection/imagehashes.h"
#include "inspection/inspection.h"
#include "inspection/memorybytes.h"
#include "tests/expectedcuts.h"
#include "tools/d88writer.h"
#include "tools/syntheticseries.h"

using namespace d88info;

namespace {

FileHashes hashText(const std::string& text) {
    return hashBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

FileHashes hashOf(const Bytes& bytes, std::size_t from, std::size_t count) {
    return hashBytes(bytes.data() + from, count);
}

void expectSame(const FileHashes& a, const FileHashes& b) {
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.crc32, b.crc32);
    EXPECT_EQ(a.md5, b.md5);
    EXPECT_EQ(a.sha1, b.sha1);
}

// The CRC is the one of zlib and the catalogues (reflected 0x04C11DB7),
// whose check value is cbf43926.
TEST(Hashing, KnownVectors) {
    struct Case {
        std::string text;
        const char* crc32;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"", "00000000", "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"123456789", "cbf43926", "25f9e794323b453885f5181f1b624d0b",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"abc", "352441c2", "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "414fa339",
         "9e107d9d372bb6826bd81d3542a419d6", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const Case& c : cases) {
        const FileHashes hashes = hashText(c.text);
        EXPECT_EQ(hashes.size, c.text.size()) << c.text;
        EXPECT_EQ(hexOf(hashes.crc32), c.crc32) << c.text;
        EXPECT_EQ(hexOf(hashes.md5), c.md5) << c.text;
        EXPECT_EQ(hexOf(hashes.sha1), c.sha1) << c.text;
    }
}

TEST(Hashing, PiecesHashAsTheWhole) {
    Bytes bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    Hasher pieces;
    for (std::size_t at = 0; at < bytes.size(); at += 999) {
        pieces.add(bytes.data() + at, std::min<std::size_t>(999, bytes.size() - at));
    }
    expectSame(pieces.finish(), hashOf(bytes, 0, bytes.size()));
}

// Three disks, the pass's pieces (a MiB) falling inside the second, the
// third's size field running past the file's end: each disk is its own
// bytes, the short one what the file holds of it.
TEST(Hashing, FileAndDisksOnOnePass) {
    const std::size_t sizes[] = {700000, 1500000, 300000};
    Bytes file;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t b = 0; b < sizes[i]; ++b) {
            file.push_back(static_cast<std::uint8_t>(b * (i + 3) + b / 4093));
        }
    }
    const std::int64_t present = 200000;
    file.resize(sizes[0] + sizes[1] + static_cast<std::size_t>(present));
    const std::vector<DiskSpan> disks = {
        {0, 0, static_cast<std::uint32_t>(sizes[0]), static_cast<std::int64_t>(sizes[0])},
        {1, static_cast<std::int64_t>(sizes[0]), static_cast<std::uint32_t>(sizes[1]),
         static_cast<std::int64_t>(sizes[1])},
        {2, static_cast<std::int64_t>(sizes[0] + sizes[1]), static_cast<std::uint32_t>(sizes[2]),
         present}};
    MemoryBytes bytes(file.data(), file.size());
    ImageHashes hashes;
    ASSERT_TRUE(hashFile(bytes, disks, hashes));
    expectSame(hashes.file, hashOf(file, 0, file.size()));
    ASSERT_EQ(hashes.disks.size(), 3u);
    expectSame(hashes.disks[0].hashes, hashOf(file, 0, sizes[0]));
    expectSame(hashes.disks[1].hashes, hashOf(file, sizes[0], sizes[1]));
    expectSame(hashes.disks[2].hashes,
               hashOf(file, sizes[0] + sizes[1], static_cast<std::size_t>(present)));
    EXPECT_FALSE(hashes.disks[1].shortened());
    EXPECT_TRUE(hashes.disks[2].shortened());
}

// Disk A, disk B, then disk A again, whose copies replace the first's:
// every file is the bytes tolvcut writes, from the disk it comes from.
TEST(Hashing, CutFilesAsTheFolderHoldsThem) {
    Bytes image = writeDisk(syntheticSeriesDisk(1, 'A'));
    append(image, writeDisk(syntheticSeriesDisk(1, 'B')));
    append(image, writeDisk(syntheticSeriesDisk(1, 'A')));
    const Expectation expected = wholeDisk(1, 'A') + wholeDisk(1, 'B') + wholeDisk(1, 'A');
    MemoryBytes bytes(image.data(), image.size());
    ImageInspector inspector("image.d88", bytes, false);
    CutFileHasher cuts;
    while (inspector.moreDisks()) {
        const DiskReport disk = inspector.nextDisk();
        ASSERT_TRUE(cuts.addDisk(inspector.reader(), disk));
    }
    const std::vector<CutFileHashes> files = cuts.files();
    ASSERT_EQ(files.size(), expected.files.size());
    auto want = expected.files.begin();
    for (const CutFileHashes& file : files) {
        EXPECT_EQ(file.name, want->first);
        EXPECT_EQ(file.disk, file.name.rfind("MUS2", 0) == 0 ? 1 : 2) << file.name;
        expectSame(file.hashes, hashOf(want->second, 0, want->second.size()));
        ++want;
    }
}

}  // namespace
