// The program end to end: command line, recognition messages, exit statuses.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/expectedcuts.h"
#include "tests/expectedtexts.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/syntheticseries.h"

namespace {

using expected::OpenFailure;
using expected::recognised;

// A disk that carries the label sector only: nothing on it to cut.
Bytes labelOnlyDisk(const char* label, char letter) {
    // The record gets the only R the label is looked for under here. Being the sole record, its
    // 256 data bytes are also the last of the image, and the tests below count back from the end
    // to shorten or change them.
    SectorRecord sector;
    sector.r = 16;
    sector.data = labelSector(label, letter);
    DiskLayout disk;
    disk.tracks[0] = {sector};
    return writeDisk(disk);
}

class CliTest : public testing::Test {
protected:
    ToolRun runOn(const Bytes& image) { return runOnImage(scratch, image); }

    // Silence alone would not tell an ignored image from one that was cut without a message, so
    // the directory is checked as well.
    void expectSilentSuccess(const ToolRun& run) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(scratch.files().empty()) << "the program wrote files";
    }

    // GoogleTest builds a new fixture for each test, so tests do not share this directory, but the
    // runs inside one test do.
    ScratchDir scratch;
};

TEST_F(CliTest, WrongArgumentCountPrintsUsage) {
    // No argument and two are the counts on either side of the one accepted. Neither a.d88 nor
    // b.d88 is created, so opening a file before counting would give another message than the
    // usage.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"a.d88", "b.d88"}}) {
        const ToolRun run = runTolvcut(arguments, scratch.path().string());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, expectedText("Usage: " + programArgv0() + " [d88file]\n"));
        EXPECT_EQ(run.status, 1);
    }
}

TEST_F(CliTest, UnopenableImageIsReported) {
    // A directory exists, and on Linux can even be opened for reading, so a check for existence
    // would not be enough to report it.
    std::filesystem::create_directory(scratch.file("folder.d88"));
    for (const char* path : {"missing.d88", "folder.d88"}) {
        SCOPED_TRACE(path);
        const ToolRun run = runTolvcut({path}, scratch.path().string());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, expectedText(OpenFailure));
        EXPECT_EQ(run.status, 1);
    }
}

TEST_F(CliTest, AnnouncesEveryTitleAndLetter) {
    for (int title = 1; title <= 2; ++title) {
        for (char letter : {'A', 'B', 'C', 'U'}) {
            SCOPED_TRACE(std::string(1, letter) + std::to_string(title));
            const ToolRun run = runOn(
                labelOnlyDisk(title == 1 ? SyntheticTitleLabel1 : SyntheticTitleLabel2, letter));
            EXPECT_EQ(run.out, expectedText(recognised(title, letter)));
            // A game disk that holds nothing but its label: each of its files
            // is said to be missing (the names sort in the catalogue's order).
            std::string missing;
            // For C and U the expected text stays empty, so the run must leave standard error
            // empty too.
            if (letter == 'A' || letter == 'B') {
                for (const auto& [name, bytes] : wholeDisk(title, letter).files) {
                    missing += expected::missingData(name);
                }
            }
            EXPECT_EQ(run.err, expectedText(missing));
            // Missing files are reported on standard error but do not make the run fail.
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(scratch.files().empty()) << "the program wrote files";
        }
    }
}

TEST_F(CliTest, AnnouncesDisksInStoredOrder) {
    Bytes image;
    append(image, labelOnlyDisk(SyntheticTitleLabel2, 'U'));
    append(image, labelOnlyDisk(SyntheticTitleLabel1, 'C'));
    // The unlabelled disk stands between labelled ones: it must neither end the walk nor be
    // announced again under the label before it.
    append(image, writeDisk(DiskLayout{}));  // no label sector at all
    append(image, labelOnlyDisk(SyntheticTitleLabel2, 'C'));
    const ToolRun run = runOn(image);
    EXPECT_EQ(run.out, expectedText(recognised(2, 'U') + recognised(1, 'C') + recognised(2, 'C')));
    EXPECT_EQ(run.status, 0);
}

TEST_F(CliTest, IgnoresWhatIsNotASeriesDisk) {
    struct Unrecognised {
        const char* what;
        Bytes image;
    };
    Bytes shortLabel = labelOnlyDisk(SyntheticTitleLabel1, 'C');
    // Only the end of the file goes; the headers in front still state the full length, so the lack
    // shows only when the data is read.
    shortLabel.resize(shortLabel.size() - 1);  // the label sector holds 255 bytes
    DiskLayout missing;
    // Records R 1 to 15 are there, so a search for R 16 finds none.
    missing.tracks[0] = formattedTrack(0, 15, 1, [](int) { return Bytes(256, 0); });
    // Both foreign labels are 15 characters long, as a real one is, so they must be told apart by
    // their bytes. 687 is one byte less than a disk header. The zero letter matters because a
    // strchr over the accepted letters would find it at the terminator.
    const Unrecognised cases[] = {
        {"empty file", Bytes{}},
        {"shorter than a disk header", Bytes(687, 0)},
        {"disk without tracks", writeDisk(DiskLayout{})},
        {"label sector missing", writeDisk(missing)},
        {"label sector short", shortLabel},
        {"other label", labelOnlyDisk("TOLVANIK3 PC88 ", 'A')},
        {"trailing space differs", labelOnlyDisk("TOLVANIK  PC88_", 'A')},
        {"lower-case letter", labelOnlyDisk(SyntheticTitleLabel1, 'a')},
        {"letter D", labelOnlyDisk(SyntheticTitleLabel2, 'D')},
        {"letter zero byte", labelOnlyDisk(SyntheticTitleLabel2, '\0')},
    };
    for (const Unrecognised& c : cases) {
        SCOPED_TRACE(c.what);
        expectSilentSuccess(runOn(c.image));
    }
}

TEST_F(CliTest, AShortLabelSectorAfterAGoodOneIsNotAnnounced) {
    // The buffer still holds the first disk's label when the second disk's
    // label sector ends one byte in: that must not count as its label.
    Bytes image = labelOnlyDisk(SyntheticTitleLabel1, 'C');
    Bytes cut = image;
    // Of the sector's 256 bytes only byte 0 is left, so bytes 240 to 255 of a reused buffer would
    // still be the first disk's label and letter.
    cut.resize(cut.size() - 255);
    append(image, cut);
    const ToolRun run = runOn(image);
    EXPECT_EQ(run.out, expectedText(recognised(1, 'C')));
    EXPECT_EQ(run.status, 0);
}

TEST_F(CliTest, OnlyTheFifteenTextBytesAreCompared) {
    Bytes image = labelOnlyDisk(SyntheticTitleLabel1, 'C');
    // Byte 239, just before the label, is not part of it.
    const std::size_t label = image.size() - 256;
    // The text takes bytes 240 to 254 and the letter byte 255, so a comparison that began one byte
    // early would fail here.
    image[label + 239] = 'X';
    EXPECT_EQ(runOn(image).out, expectedText(recognised(1, 'C')));
}

TEST_F(CliTest, RealImagesFromOtherToolsAreIgnored) {
    const std::filesystem::path folder(REAL_IMAGES_DIR);
    // The images are optional: without the folder the test is skipped, not failed.
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no real images at " << REAL_IMAGES_DIR;
    }
    Bytes all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        // The comparison is case-sensitive, so a file ending in .D88 is passed over.
        if (extension != ".d88" && extension != ".d77") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes image = readFile(entry.path());
        append(all, image);
        expectSilentSuccess(runOn(image));
    }
    // Joined, the images must stay as silent as they were singly. The directory's order is
    // unspecified, so this has to hold for any order.
    expectSilentSuccess(runOn(all));
}

}  // namespace
