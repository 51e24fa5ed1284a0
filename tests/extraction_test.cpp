// Cutting the driver and the music files, end to end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "inspection/inspection.h"
#include "tests/expectedcuts.h"
#include "tests/expectedtexts.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/syntheticseries.h"

namespace {

using expected::cutting;
using expected::recognised;

// Runs the program on images made of synthetic disks and compares its output, exit status and
// files with what wholeDisk predicts. A test that needs a fault changes the DiskLayout before it
// is turned into bytes, then adjusts the whole-disk expectation by what that fault should cost.
// Each test gets its own scratch folder, but the runs inside one test share it, so files of an
// earlier run stay unless the test removes them or a later run replaces them.
class ExtractionTest : public testing::Test {
protected:
    ToolRun runOn(const Bytes& image) { return runOnImage(scratch, image); }

    // Places the disks one after another in the order given, and that order decides which disk's
    // file wins a shared name.
    static Bytes image(const std::vector<DiskLayout>& disks) {
        Bytes bytes;
        for (const DiskLayout& disk : disks) {
            append(bytes, writeDisk(disk));
        }
        return bytes;
    }

    ScratchDir scratch;
};

TEST_F(ExtractionTest, GameDisksYieldTheirFiles) {
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B'}) {
            SCOPED_TRACE(std::string(1, letter) + std::to_string(title));
            const Expectation e = wholeDisk(title, letter);
            const ToolRun run = runOn(image({syntheticSeriesDisk(title, letter)}));
            EXPECT_EQ(run.out, expectedText(e.out));
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(scratch.files(), e.files);
            for (const auto& [name, bytes] : e.files) {
                // Checks the expectation itself against fixed sizes: the driver is six records of
                // 256 bytes, R 2 to R 7, and a music file is a track of sixteen.
                EXPECT_EQ(bytes.size(), name == "DRIVER" ? 1536u : 4096u) << name;
                // The next disk's files are compared as a complete set, so any left from this one
                // would count as extra.
                std::filesystem::remove(scratch.file(name));
            }
        }
    }
}

TEST_F(ExtractionTest, FileCountsPerDisk) {
    // Title 1: three music files on A, two on B; title 2: five and eleven.
    EXPECT_EQ(wholeDisk(1, 'A').files.size(), 1u + 3u);
    // Disk B has no driver, hence no 1u here.
    EXPECT_EQ(wholeDisk(1, 'B').files.size(), 2u);
    EXPECT_EQ(wholeDisk(2, 'A').files.size(), 1u + 5u);
    EXPECT_EQ(wholeDisk(2, 'B').files.size(), 11u);
    // Names count from 00, so the eleventh file ends in 10.
    EXPECT_EQ(wholeDisk(2, 'B').files.count("MUS210"), 1u);
}

TEST_F(ExtractionTest, GameDisksCAndUserDisksYieldNothing) {
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'C', 'U'}) {
            // Even with data where disk A keeps its music.
            DiskLayout disk = syntheticSeriesDisk(title, letter);
            // With these slots empty, a run could leave no file merely for want of data; once they
            // are filled, only the kind of disk can be the reason.
            for (int slot : syntheticMusicSlots(title, 'A')) {
                disk.tracks[slot] = formattedTrack(slot, 16, 1, [](int) { return Bytes(256, 1); });
            }
            const ToolRun run = runOn(image({disk}));
            EXPECT_EQ(run.out, expectedText(recognised(title, letter)));
            EXPECT_TRUE(scratch.files().empty());
        }
    }
}

TEST_F(ExtractionTest, LaterDiskWinsForSharedNames) {
    // A stale file of a shared name is replaced whole, not overwritten in part.
    scratch.write("MUS100", Bytes(9000, 0xFF));
    // Title 2 goes first because it has more files: title 1 then takes back MUS100 to MUS102,
    // while MUS103 and MUS104 keep title 2's data. The stale MUS100 is longer than a cut, so
    // overwriting it only from its start would leave 9000 - 4096 = 4,904 old bytes behind.
    const ToolRun run = runOn(image({syntheticSeriesDisk(2, 'A'), syntheticSeriesDisk(2, 'B'),
                                     syntheticSeriesDisk(1, 'A'), syntheticSeriesDisk(1, 'B')}));
    const Expectation t2a = wholeDisk(2, 'A'), t2b = wholeDisk(2, 'B');
    const Expectation t1a = wholeDisk(1, 'A'), t1b = wholeDisk(1, 'B');
    EXPECT_EQ(run.out, expectedText(t2a.out + t2b.out + t1a.out + t1b.out));
    EXPECT_EQ(run.status, 0);

    const Files got = scratch.files();
    EXPECT_EQ(got, (t2a + t2b + t1a + t1b).files);
    // Only title 2 writes these: they keep its data.
    EXPECT_EQ(got.at("MUS103"), t2a.files.at("MUS103"));
    EXPECT_EQ(got.at("MUS104"), t2a.files.at("MUS104"));
    EXPECT_EQ(got.at("MUS100"), t1a.files.at("MUS100"));
    EXPECT_EQ(got.at("MUS202"), t2b.files.at("MUS202"));
}

// d88info's report of the folder's end state (inspection/folderstate.h) is the
// folder a run leaves: the same names, each the file that the disk it names
// gives when cut alone.
TEST_F(ExtractionTest, TheFolderIsTheEndStateD88infoReports) {
    const auto disk = [](int title, char letter, const std::function<void(DiskLayout&)>& change) {
        DiskLayout layout = syntheticSeriesDisk(title, letter);
        change(layout);
        return layout;
    };
    const auto whole = [](DiskLayout&) {};
    const DiskLayout withoutMus100 = disk(2, 'A', [](DiskLayout& d) { d.tracks.erase(23); });
    std::vector<DiskLayout> sample;
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            sample.push_back(syntheticSeriesDisk(title, letter));
        }
    }
    // The first image holds all eight kinds of disk. In the second, title 2 lacks the track of
    // MUS100, so title 1's file should survive. In the third, a failed read lies in the first
    // disk's driver, which the second disk then replaces. In the fourth, title 1's disk A returns
    // after title 2's, and a disk B follows whose slot 7 keeps only R 1, which makes MUS201 a
    // short file.
    const std::vector<std::vector<DiskLayout>> images = {
        sample,
        {syntheticSeriesDisk(1, 'A'), withoutMus100},
        {disk(1, 'A', [](DiskLayout& d) { d.tracks[0][2].status = 0xB0; }),
         syntheticSeriesDisk(2, 'A')},
        {syntheticSeriesDisk(1, 'A'), withoutMus100, disk(1, 'A', whole),
         disk(1, 'B', [](DiskLayout& d) { d.tracks[7].resize(1); })},
    };
    // What a run leaves in the folder, which is emptied again.
    const auto cut = [this](const Bytes& bytes) {
        EXPECT_EQ(runOn(bytes).status, 0);
        const Files files = scratch.files();
        for (const auto& file : files) {
            std::filesystem::remove(scratch.file(file.first));
        }
        return files;
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const Bytes bytes = image(images[i]);
        const d88info::ImageReport report =
            d88info::inspectImage("image.d88", bytes.data(), bytes.size(), false);
        // The loop below dereferences the optional, so the test must stop here if the report has
        // no folder.
        ASSERT_TRUE(report.folder.has_value());
        Files expected;
        // The index in the report counts from 0 over the disks of the image. The disk it names is
        // cut alone, and only the file in question is taken from that run; the other files it
        // gives may have been replaced by later disks.
        for (const d88info::FolderFile& file : report.folder->files) {
            const Files alone =
                cut(image({images[i].at(static_cast<std::size_t>(file.disk.index))}));
            // Stops the test before at() would throw for a name that the disk did not give.
            ASSERT_EQ(alone.count(file.name), 1u) << file.name;
            expected[file.name] = alone.at(file.name);
            EXPECT_EQ(expected[file.name].size(), static_cast<std::size_t>(file.bytes))
                << file.name;
        }
        // The run over the whole image starts in an empty folder, because each cut above removed
        // its files.
        EXPECT_EQ(cut(bytes), expected);
    }
}

TEST_F(ExtractionTest, FilesHaveThePermissionsOfFilesWrittenInPlace) {
    if (launcherName() == "wine") {
        GTEST_SKIP() << "Windows files have no such permissions";
    }
    // A replaced file keeps its own; a new one gets what the umask leaves.
    namespace fs = std::filesystem;
    const fs::perms ownerAndGroupRead =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    scratch.write("MUS100", Bytes(10, 0));
    fs::permissions(scratch.file("MUS100"), ownerAndGroupRead);
    // The umask can be read only by setting it, so it is put back at once; the program started
    // below inherits it.
    const mode_t mask = umask(0);
    umask(mask);
    runOn(image({syntheticSeriesDisk(1, 'A')}));
    EXPECT_EQ(fs::status(scratch.file("MUS100")).permissions(), ownerAndGroupRead);
    // With a umask of 022 this is 0644, which differs from the 0640 given to MUS100, so the two
    // checks cannot be met by one fixed mode.
    EXPECT_EQ(fs::status(scratch.file("MUS101")).permissions(),
              static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(ExtractionTest, MissingDataLeavesGapsWithoutShiftingNames) {
    // The names in absent must be in the order in which the program cuts, because the expected
    // warnings are joined in that order.
    struct Gap {
        const char* what;
        int title;
        char letter;
        std::function<void(DiskLayout&)> damage;
        std::vector<std::string> absent;
    };
    // A file counts as absent when its first record is missing, whatever follows it: R 2 is where
    // DRIVER starts and R 1 where a music track starts. The files after a gap keep their own
    // numbers, so losing MUS100 must not turn MUS101 into MUS100.
    const Gap cases[] = {
        {"title 1 disk A without slot 25",
         1,
         'A',
         [](DiskLayout& d) { d.tracks.erase(25); },
         {"MUS100"}},
        {"title 2 disk B without slots 4 and 13",
         2,
         'B',
         [](DiskLayout& d) {
             d.tracks.erase(4);
             d.tracks.erase(13);
         },
         {"MUS200", "MUS206"}},
        {"disk A without R 2 in track 0",
         2,
         'A',
         [](DiskLayout& d) { d.tracks[0].erase(d.tracks[0].begin() + 1); },
         {"DRIVER"}},
        {"a music track that starts without R 1",
         1,
         'B',
         [](DiskLayout& d) { d.tracks[7].erase(d.tracks[7].begin()); },
         {"MUS201"}},
    };
    for (const Gap& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk = syntheticSeriesDisk(c.title, c.letter);
        c.damage(disk);
        const ToolRun run = runOn(image({disk}));

        Expectation e = wholeDisk(c.title, c.letter);
        std::string missing;
        for (const std::string& name : c.absent) {
            e.files.erase(name);
            const std::string line = cutting(name);
            // A file that is not cut is not announced either. Each absent name must belong to the
            // disk: if its line were not found, erase would throw.
            e.out.erase(e.out.find(line), line.size());
            missing += expected::missingData(name);
        }
        EXPECT_EQ(run.out, expectedText(e.out));
        EXPECT_EQ(run.err, expectedText(missing));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(scratch.files(), e.files);
        // Empties the folder for the next case, where a file left from this one could hide a gap
        // or count as extra.
        std::filesystem::remove_all(scratch.path());
        std::filesystem::create_directories(scratch.path());
    }
}

TEST_F(ExtractionTest, PartialRunWritesOnlyWhatWasRead) {
    DiskLayout disk = syntheticSeriesDisk(1, 'A');
    // Index 8 is R 9, so MUS101 ends after eight records, 8 * 256 = 2,048 bytes. R 10 to R 16 are
    // still on the disk but are not taken, since their bytes would land at the wrong place in the
    // file.
    disk.tracks[26].erase(disk.tracks[26].begin() + 8);  // MUS101 lacks R 9
    disk.tracks[0][5].data.resize(100);                  // DRIVER's R 6 is short
    const ToolRun run = runOn(image({disk}));

    const Expectation e = wholeDisk(1, 'A');
    // Short files are announced like whole ones, so standard output is that of an undamaged disk.
    EXPECT_EQ(run.out, expectedText(e.out));
    EXPECT_EQ(run.err, expectedText(expected::shortRun("DRIVER", 1536, 1024) +
                                    expected::shortRun("MUS101", 4096, 2048)));
    EXPECT_EQ(run.status, 0);
    const Files got = scratch.files();
    // DRIVER starts at R 2 and its fifth record, R 6, is the short one. The four before it give
    // 1,024 bytes, and the 100 bytes that R 6 still has are left out.
    EXPECT_EQ(got.at("DRIVER"), syntheticRun(1, 'A', 0, 2, 4));
    EXPECT_EQ(got.at("MUS101"), syntheticRun(1, 'A', 26, 1, 8));
    EXPECT_EQ(got.at("MUS102"), e.files.at("MUS102"));
}

TEST_F(ExtractionTest, FilesWithBytesOfFailedReadsAreCutAsTheyAreAndSaid) {
    // Title 2 disk A: DRIVER is R 2 to 7 of slot 0, MUS100 to MUS104 one
    // track each.
    const std::vector<int>& music = syntheticMusicSlots(2, 'A');
    struct FailedReads {
        const char* what;
        std::function<void(DiskLayout&)> damage;
        std::vector<std::pair<std::string, int>> warnings;  // file, records, in the cut's order
    };
    // Unlike data that is too short, data longer than the record's 256 bytes does not end the run:
    // 300 or 512 bytes count as a failed read, but the file takes the first 256 and comes out
    // unchanged. MUS101 counts R 1, R 9 and R 16, which makes three, and not R 4, whose deleted
    // mark is no failure.
    const FailedReads cases[] = {
        {"a data CRC error in a music track",
         [&](DiskLayout& d) { d.tracks[music[0]][4].status = 0xB0; },
         {{"MUS100", 1}}},
        {"a data size unlike its size code",
         [&](DiskLayout& d) { d.tracks[music[2]][7].data.resize(300); },
         {{"MUS102", 1}}},
        {"several in one file, the first and the last record among them",
         [&](DiskLayout& d) {
             d.tracks[music[1]][0].status = 0xA0;  // ID CRC error
             d.tracks[music[1]][8].status = 0xE0;  // no address mark
             d.tracks[music[1]][15].data.resize(512);
             d.tracks[music[1]][3].deletedMark = 0x10;  // a mark, no failure
         },
         {{"MUS101", 3}}},
        {"in the driver and in two music files",
         [&](DiskLayout& d) {
             d.tracks[0][1].status = 0xB0;
             d.tracks[music[3]][9].status = 0xB0;
             d.tracks[music[4]][1].status = 0xA0;
             d.tracks[music[4]][2].status = 0xB0;
         },
         {{"DRIVER", 1}, {"MUS103", 1}, {"MUS104", 2}}},
        {"deleted-data marks alone",
         [](DiskLayout& d) {
             // R 2 to R 7 sit at indices 1 to 6. Their status is not zero either, so a check for
             // any nonzero status would wrongly warn about DRIVER.
             for (int r = 2; r <= 7; ++r) {
                 d.tracks[0][static_cast<std::size_t>(r - 1)].deletedMark = 0x10;
                 d.tracks[0][static_cast<std::size_t>(r - 1)].status = 0x10;
             }
         },
         {}},
        {"failed reads in sectors no file takes",
         [](DiskLayout& d) {
             d.tracks[0][0].status = 0xB0;  // R 1, before DRIVER
             d.tracks[0][7].status = 0xB0;  // R 8, after it
         },
         {}},
    };
    // One expectation serves all the cases, because the damage may change only the warnings, not
    // the announcements, the bytes or the exit status.
    const Expectation e = wholeDisk(2, 'A');
    for (const FailedReads& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout disk = syntheticSeriesDisk(2, 'A');
        c.damage(disk);
        const ToolRun run = runOn(image({disk}));
        std::string warnings;
        for (const auto& [name, records] : c.warnings) {
            warnings += expected::failedReads(name, records, ".image.d88");
        }
        EXPECT_EQ(run.out, expectedText(e.out));
        EXPECT_EQ(run.err, expectedText(warnings));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(scratch.files(), e.files);
    }
}

// A real dump of a failing disk (not part of the source): its MUS100 to MUS104
// hold ID and data CRC errors, its DRIVER deleted-data marks alone.
TEST_F(ExtractionTest, TheDumpOfAFailingDiskSaysWhichFilesHoldFailedReads) {
    const std::filesystem::path path =
        std::filesystem::path(CASES_DIR) / "damaged-title2-diskA.d88";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "no " << path;
    }
    const ToolRun run = runOn(readFile(path));
    std::string warnings;
    // Listed in the order of the cut, which is the order of the warnings. DRIVER is not among
    // them, as deleted-data marks are no failed reads.
    for (const auto& [name, records] : std::vector<std::pair<std::string, int>>{
             {"MUS100", 5}, {"MUS101", 6}, {"MUS102", 6}, {"MUS103", 4}, {"MUS104", 5}}) {
        warnings += expected::failedReads(name, records, ".image.d88");
    }
    // The announcements depend on the title and the disk's letter, not on the data, so the
    // synthetic disk's text fits the dump too.
    EXPECT_EQ(run.out, expectedText(wholeDisk(2, 'A').out));
    EXPECT_EQ(run.err, expectedText(warnings));
    EXPECT_EQ(run.status, 0);
    // DRIVER and five music files. Only their number is checked, since the dump's bytes are not
    // the synthetic ones.
    EXPECT_EQ(scratch.files().size(), 6u);
}

TEST_F(ExtractionTest, UnwritableFileIsReportedAndTheRestWritten) {
    // A directory that holds the name makes the write of this one file fail.
    std::filesystem::create_directory(scratch.file("MUS101"));
    const ToolRun run = runOn(image({syntheticSeriesDisk(1, 'A'), syntheticSeriesDisk(1, 'B')}));

    // The announcement comes before the write, so MUS101 is announced although it fails, and the
    // second disk is still cut.
    EXPECT_EQ(run.out, expectedText(wholeDisk(1, 'A').out + wholeDisk(1, 'B').out));
    // Only the start is compared, because the system's reason for refusing a directory is not the
    // same everywhere.
    const std::string prefix = expected::writeErrorPrefix("MUS101");
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix);
    // The first newline must be the last character. An empty text would also pass here, since npos
    // equals 0 - 1, so the comparison of the prefix above is needed as well.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.status, 1);

    Files want = (wholeDisk(1, 'A') + wholeDisk(1, 'B')).files;
    want.erase("MUS101");
    EXPECT_EQ(scratch.files(), want);
}

TEST_F(ExtractionTest, FullDiskIsReported) {
    // Writes to a full device succeed into the stream's buffer and fail when
    // it is flushed at close: the error must still be caught and reported.
    // The device is the test's own, never the system's /dev/full.
    if (!makeDeviceNode(scratch.path() / "full.device", DeviceNode::Full)) {
        GTEST_SKIP() << "no device node can be made here";
    }
    // The link's target is relative and resolves from the link's own folder, so writing MUS102
    // leads to the test's device.
    std::filesystem::create_symlink("full.device", scratch.file("MUS102"));
    const ToolRun run = runOn(image({syntheticSeriesDisk(1, 'A')}));
    EXPECT_EQ(run.out, expectedText(wholeDisk(1, 'A').out));
    const std::string prefix = expected::writeErrorPrefix("MUS102");
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // One failed file is enough for status 1, even though the files before it were written.
    EXPECT_EQ(run.status, 1);
}

}  // namespace
