// Faults around the program, end to end: an image that cannot be sought or
// read or that is named outside the code page, more disks than the directory
// takes, a disk that lacks files, standard streams that fail or lead into
// the image or a target, files that cannot be written whole, links, folders
// that allow no new file, names that must not be written, and signals in the
// middle of a write. Each case checks the exit status, both streams, and the
// exact set and bytes of the files left in the folder, and its links.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "image/d88layout.h"
#include "tests/expectedcuts.h"
#include "tests/expectedtexts.h"
#include "tests/scratchdir.h"
#include "tests/toolrun.h"
#include "tools/syntheticseries.h"

namespace {

namespace fs = std::filesystem;

const char ImageName[] = ".image.d88";

// What a case needs beyond running the program in a folder.
enum Need : unsigned {
    Anywhere = 0,
    OwnProcess = 1,         // no launcher between the test and the program: a resource limit
    Shim = 2 | OwnProcess,  // the fault shim preloaded (not built with the sanitizers)
    NotWine = 4,            // POSIX devices and users, which Wine does not pass on as Linux does
    Root = 8,               // mounting a file system of its own
};

// The world of one case around the run: where the program runs, its command
// line and process, and what to undo afterwards.
struct Stage {
    fs::path folder;
    std::vector<std::string> arguments{ImageName};
    RunSetup setup;
    std::vector<int> descriptors;              // closed once the program has ended
    std::set<std::string> ignored{ImageName};  // files in the folder that are not checked
    std::vector<std::string> mountPoints;      // unmounted, the last first
    bool readOnlyFolder = false;               // made writable again, so that it can be removed
    std::vector<std::function<void()>> undo;   // what else to put back, the last first

    ~Stage() {
        closeDescriptors();
        if (readOnlyFolder) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        }
        for (auto point = mountPoints.rbegin(); point != mountPoints.rend(); ++point) {
            umount2(point->c_str(), MNT_DETACH);
        }
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
            (*step)();
        }
    }
    void closeDescriptors() {
        for (int descriptor : descriptors) {
            ::close(descriptor);
        }
        descriptors.clear();
    }
};

struct FaultCase {
    std::string what;
    unsigned needs;
    Bytes image;  // written to the folder as ImageName before `arrange`
    std::function<void(Stage&)> arrange;
    int status;
    std::string out;  // the texts as "\n"-ended lines
    std::string err;
    // Every regular file left in the folder, but the ignored ones; "<pid>"
    // in a name stands for the program's process id.
    Files files;
    std::map<std::string, std::string> links = {};  // every symbolic link left, and where it leads
    std::map<std::string, unsigned> modes = {};     // the permission bits of some of the files
    std::map<std::string, Bytes> outside = {};      // files outside the folder, by their paths
};

Bytes imageOf(const std::vector<DiskLayout>& disks) {
    Bytes bytes;
    for (const DiskLayout& disk : disks) {
        append(bytes, writeDisk(disk));
    }
    return bytes;
}

std::vector<DiskLayout> repeated(const DiskLayout& disk, int count) {
    return std::vector<DiskLayout>(static_cast<std::size_t>(count), disk);
}

std::vector<DiskLayout> operator+(std::vector<DiskLayout> first, const DiskLayout& more) {
    first.push_back(more);
    return first;
}

// The file offset of byte `at` of the data of record `record` (0-based) in
// slot `slot` of the disk that starts at `diskStart` in `image`: every record
// of the synthetic disks holds 256 bytes.
std::string byteOfSector(const Bytes& image, std::size_t diskStart, int slot, int record, int at) {
    const std::size_t track = d88::readLE32(image.data() + trackTableField(diskStart, slot));
    const std::size_t recordSize = d88::SectorHeaderSize + SyntheticSectorSize;
    return std::to_string(diskStart + track + static_cast<std::size_t>(record) * recordSize +
                          d88::SectorHeaderSize + static_cast<std::size_t>(at));
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    if (!saveBytes(path.string(), bytes)) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Files without(Files files, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        files.erase(name);
    }
    return files;
}

Files with(Files files, const std::string& name, const Bytes& bytes) {
    files[name] = bytes;
    return files;
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes first, const Bytes& more) {
    append(first, more);
    return first;
}

// Before any run, as earlier runs or the user left them.
const Bytes EarlierFile(4096, 0xAA);
const Bytes EarlierShortFile(10, 0xBB);

// Makes the program run in a tmpfs of 16 pages mounted in the folder, with
// `options` beside its size, the image one folder up. False when no tmpfs
// can be mounted here.
bool onSmallFileSystem(Stage& s, const std::string& options) {
    const fs::path mountPoint = s.folder / "small";
    fs::create_directory(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, ("size=64k" + options).c_str()) != 0) {
        return false;
    }
    s.mountPoints.push_back(mountPoint.string());
    s.folder = mountPoint;
    s.arguments = {std::string("../") + ImageName};
    return true;
}

// Fills the folder's file system with the file "filler", page by page, until
// `pagesLeft` pages stay free; the file is left out of what the case checks.
void fillUp(Stage& s, off_t pagesLeft) {
    const int filler = ::open((s.folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const Bytes page(4096, 0);
    off_t size = 0;
    while (write(filler, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        size += 4096;
    }
    if (pagesLeft > 0) {
        ASSERT_EQ(ftruncate(filler, std::max<off_t>(size - pagesLeft * 4096, 0)), 0);
    }
    ::close(filler);
    s.ignored.insert("filler");
}

// Mounts a fresh tmpfs at the folder's `name`, where the first file made
// gets the inode number 2, as on every other fresh tmpfs.
fs::path freshFileSystem(Stage& s, const std::string& name) {
    const fs::path point = s.folder / name;
    fs::create_directory(point);
    if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
        return {};
    }
    s.mountPoints.push_back(point.string());
    return point;
}

// Runs the program as a user who owns nothing here (a root test run would
// otherwise be let through every permission).
void runAsNobody(Stage& s, std::function<void()> more = nullptr) {
    if (geteuid() != 0) {
        s.setup.inChild = more;
        return;
    }
    s.setup.inChild = [more] {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(126);
        }
        if (more) {
            more();
        }
    };
}

void limitFileSize(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Leaves the program room for `count` more open files than it starts with.
void limitOpenFilesTo(int count) {
    const int firstFree = ::dup(0);
    ::close(firstFree);
    const auto most = static_cast<rlim_t>(firstFree + count);
    const rlimit limit{most, most};
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Makes the folder one that refuses new files, holding an earlier DRIVER and
// MUS100 to MUS102 that anyone may write, and runs the program as a user who
// may not write the folder, with `more` set up in its process too: the files
// can only be written in place.
void earlierFilesInReadOnlyFolder(Stage& s, const Bytes& earlier,
                                  std::function<void()> more = nullptr) {
    for (const char* name : {"DRIVER", "MUS100", "MUS101", "MUS102"}) {
        writeFile(s.folder / name, earlier);
        fs::permissions(s.folder / name, fs::perms::all);
    }
    s.readOnlyFolder = true;
    fs::permissions(s.folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    runAsNobody(s, std::move(more));
}

// Temporary name `attempt` of NAME for this process: called in the program's
// own process before it starts, it is the program's.
std::string staleTemporaryName(const std::string& folder, const std::string& name, int attempt) {
    return folder + "/." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt) +
           ".tmp";
}

// Whether the folder's file system makes files without a name.
bool makesUnnamedFiles(const fs::path& folder) {
#ifdef O_TMPFILE
    const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        return false;
    }
    ::close(probe);
    return true;
#else
    (void)folder;
    return false;
#endif
}

// A descriptor on a file of the folder, opened as a Unix shell opens one for
// a redirection, closed once the program has ended.
int openForStage(Stage& s, const std::string& name, int flags) {
    const int descriptor = ::open((s.folder / name).c_str(), flags, 0644);
    s.descriptors.push_back(descriptor);
    return descriptor;
}

// The image itself is checked too: it must come out as it went in.
Files withImage(Files files, const Bytes& image) {
    files[ImageName] = image;
    return files;
}

// Preloads the fault shim (faultshim.cpp) with one of its settings.
void injectFault(Stage& stage, const std::string& name, const std::string& value) {
    stage.setup.environment.emplace_back(name, value);
#ifdef TOLVCUT_FAULT_SHIM
    stage.setup.environment.emplace_back("LD_PRELOAD", TOLVCUT_FAULT_SHIM);
#endif
}

std::vector<FaultCase> faultCases() {
    using namespace expected;
    const Expectation t1a = wholeDisk(1, 'A');
    const Expectation t2a = wholeDisk(2, 'A');
    const Expectation t2b = wholeDisk(2, 'B');
    const Bytes disk1A = imageOf({syntheticSeriesDisk(1, 'A')});
    const Bytes threeDisks = imageOf(
        {syntheticSeriesDisk(1, 'A'), syntheticSeriesDisk(1, 'B'), syntheticSeriesDisk(2, 'B')});
    const std::vector<DiskLayout> sixtyThreeCs = repeated(syntheticSeriesDisk(2, 'C'), 63);
    std::string sixtyThreeAnnouncements;
    for (int i = 0; i < 63; ++i) {
        sixtyThreeAnnouncements += recognised(2, 'C');
    }
    // Enough announcements to fill the stream's buffer (4,096 bytes) before
    // disk B: its write fails in the middle of the run.
    Expectation twentySixAs;
    for (int i = 0; i < 26; ++i) {
        twentySixAs = twentySixAs + t2a;
    }
    DiskLayout damaged = syntheticSeriesDisk(1, 'A');
    damaged.tracks[26].erase(damaged.tracks[26].begin() + 8);  // MUS101 lacks R 9
    damaged.tracks[0][5].data.resize(100);                     // DRIVER's R 6 is short
    const std::string onWine = launcherName() == "wine" ? "wine" : "";
    // A dump cut short in the middle of disk B: the tracks of MUS206 to
    // MUS210 lie past its end.
    Bytes cutDiskB = imageOf({syntheticSeriesDisk(2, 'B')});
    cutDiskB.resize(d88::readLE32(cutDiskB.data() + trackTableField(0, 13)));
    Files cutDiskBFiles;
    std::string cutDiskBOut = recognised(2, 'B'), cutDiskBErr;
    for (int i = 0; i < 11; ++i) {
        const std::string name = musicName('B', static_cast<std::size_t>(i));
        if (i < 6) {
            cutDiskBFiles[name] = t2b.files.at(name);
            cutDiskBOut += cutting(name);
        } else {
            cutDiskBFiles[name] = EarlierFile;
            cutDiskBErr += missingData(name);
        }
    }
    // A name outside every ANSI code page but the UTF-8 one; Wine takes the
    // command line as UTF-8 in a UTF-8 locale. Messages show the name in code
    // page 932, which has the Japanese but not the accented letter.
    const std::string foreignName =
        "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf\xc3\xa9.d88";  // ディスクé.d88
    const std::string foreignNameShown =
        onWine.empty() ? foreignName : "\x83\x66\x83\x42\x83\x58\x83\x4e?.d88";
    const auto nameImage = [foreignName](Stage& s) {
        fs::rename(s.folder / ImageName, s.folder / foreignName);
        s.arguments = {foreignName};
        s.ignored.insert(foreignName);
        s.setup.environment.emplace_back("LC_ALL", "C.UTF-8");
    };

    std::vector<FaultCase> cases = {
        // The image.
        {"a pipe as the image",
         Anywhere,
         disk1A,
         [disk1A](Stage& s) {
             int ends[2];
             ASSERT_EQ(pipe(ends), 0);
             ASSERT_EQ(write(ends[1], disk1A.data(), disk1A.size()),
                       static_cast<ssize_t>(disk1A.size()));  // less than a pipe holds
             ::close(ends[1]);
             s.setup.standardInput = ends[0];
             s.descriptors = {ends[0]};
             s.arguments = {"/dev/stdin"};
         },
         1,
         "",
         notSeekable("/dev/stdin"),
         {}},
        {"a FIFO as the image",
         Anywhere,
         disk1A,
         [disk1A](Stage& s) {
             const std::string fifo = (s.folder / "image.fifo").string();
             ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
             // Held open for reading and writing, the FIFO opens for the
             // program at once and holds the image.
             const int end = ::open(fifo.c_str(), O_RDWR);
             ASSERT_GE(end, 0);
             ASSERT_EQ(write(end, disk1A.data(), disk1A.size()),
                       static_cast<ssize_t>(disk1A.size()));
             s.descriptors = {end};
             s.arguments = {"image.fifo"};
         },
         1,
         "",
         notSeekable("image.fifo"),
         {}},
        {"an image named outside the ANSI code page", Anywhere, disk1A, nameImage, 0, t1a.out, "",
         t1a.files},
        {"a FIFO named outside the ANSI code page", Anywhere, disk1A,
         [nameImage, foreignName, disk1A](Stage& s) {
             nameImage(s);
             fs::remove(s.folder / foreignName);
             ASSERT_EQ(mkfifo((s.folder / foreignName).c_str(), 0644), 0);
             const int end = ::open((s.folder / foreignName).c_str(), O_RDWR);
             ASSERT_GE(end, 0);
             ASSERT_EQ(write(end, disk1A.data(), disk1A.size()),
                       static_cast<ssize_t>(disk1A.size()));
             s.descriptors = {end};
         },
         1, "", notSeekable(foreignNameShown), {}},
        {"a read error in the first disk header",
         Shim,
         disk1A,
         [](Stage& s) { injectFault(s, "TOLVCUT_FAIL_READ_AT", "100"); },
         1,
         "",
         readError(ImageName, "Input/output error"),
         {}},
        {"a read error in the label sector of the second disk", Shim, threeDisks,
         [threeDisks, disk1A](Stage& s) {
             injectFault(s, "TOLVCUT_FAIL_READ_AT",
                         byteOfSector(threeDisks, disk1A.size(), 0, 15, 200));
         },
         1, t1a.out, readError(ImageName, "Input/output error"), t1a.files},
        // The run stops: the third disk would read well, and is not read.
        {"a read error inside a file stops the run there", Shim, threeDisks,
         [threeDisks, disk1A](Stage& s) {
             writeFile(s.folder / "MUS210", EarlierFile);
             injectFault(s, "TOLVCUT_FAIL_READ_AT",
                         byteOfSector(threeDisks, disk1A.size(), 7, 3, 10));
         },
         1, t1a.out + recognised(1, 'B') + cutting("MUS200"),
         readError(ImageName, "Input/output error"),
         with(with(t1a.files, "MUS200", syntheticRun(1, 'B', 4, 1, 16)), "MUS210", EarlierFile)},
        {"65 disks: the first 64 are read", Anywhere,
         imageOf(sixtyThreeCs + syntheticSeriesDisk(1, 'A') + syntheticSeriesDisk(2, 'B')), nullptr,
         0, sixtyThreeAnnouncements + t1a.out, tooManyDisks(ImageName), t1a.files},
        {"64 disks are all read", Anywhere, imageOf(sixtyThreeCs + syntheticSeriesDisk(1, 'A')),
         nullptr, 0, sixtyThreeAnnouncements + t1a.out, "", t1a.files},
        // The earlier files that this disk does not hold stay, and each is
        // named, so that none passes for this disk's.
        {"a dump cut short names every file it does not hold", Anywhere, cutDiskB,
         [](Stage& s) {
             for (int i = 6; i < 11; ++i) {
                 writeFile(s.folder / musicName('B', static_cast<std::size_t>(i)), EarlierFile);
             }
         },
         0, cutDiskBOut, cutDiskBErr, cutDiskBFiles},

        // Standard output and standard error.
        {"standard output on a full device", Anywhere, disk1A,
         [](Stage& s) {
             if (!makeDeviceNode(s.folder / "full.device", DeviceNode::Full)) {
                 GTEST_SKIP() << "no device node can be made here";
             }
             s.setup.standardOutput = ::open((s.folder / "full.device").c_str(), O_WRONLY);
             s.descriptors = {s.setup.standardOutput};
         },
         1, "", standardOutputError("No space left on device"), t1a.files},
        {"standard output closed", Anywhere, disk1A, [](Stage& s) { s.setup.outputClosed = true; },
         1, "", standardOutputError("Bad file descriptor"), t1a.files},
        {"standard output on a pipe closed early", Anywhere,
         imageOf(repeated(syntheticSeriesDisk(2, 'A'), 26) + syntheticSeriesDisk(2, 'B')),
         [](Stage& s) {
             int ends[2];
             ASSERT_EQ(pipe(ends), 0);
             ::close(ends[0]);
             s.setup.standardOutput = ends[1];
             s.descriptors = {ends[1]};
         },
         1, "", standardOutputError(onWine.empty() ? "Broken pipe" : "Invalid argument"),
         (twentySixAs + t2b).files},
        // The program cannot tell whether the image is about to be read or
        // overwritten through the stream: it writes nothing to it at all.
        {"standard output is the image, opened for reading and writing", Anywhere, disk1A,
         [](Stage& s) {
             s.setup.standardOutput = openForStage(s, ImageName, O_RDWR);
             s.ignored.erase(ImageName);
         },
         1, "", outputIsImage(ImageName), withImage({}, disk1A)},
        {"standard output appended to the image", Anywhere, disk1A,
         [](Stage& s) {
             s.setup.outputFile = ImageName;
             s.setup.appendOutput = true;
             s.ignored.erase(ImageName);
         },
         1, "", outputIsImage(ImageName), withImage({}, disk1A)},
        {"standard error appended to the image", Anywhere, disk1A,
         [](Stage& s) {
             s.setup.standardError = openForStage(s, ImageName, O_WRONLY | O_APPEND);
             s.ignored.erase(ImageName);
         },
         1, errorOutputIsImage(ImageName), "", withImage({}, disk1A)},
        {"both standard streams into the image", Anywhere, disk1A,
         [](Stage& s) {
             s.setup.standardOutput = openForStage(s, ImageName, O_WRONLY | O_APPEND);
             s.setup.standardError = s.setup.standardOutput;
             s.ignored.erase(ImageName);
         },
         1, "", "", withImage({}, disk1A)},
        {"warnings follow their announcements on one stream", Anywhere, imageOf({damaged}),
         [](Stage& s) { s.setup.errorToOutput = true; }, 0,
         recognised(1, 'A') + cutting("DRIVER") + shortRun("DRIVER", 1536, 1024) +
             cutting("MUS100") + cutting("MUS101") + shortRun("MUS101", 4096, 2048) +
             cutting("MUS102"),
         "",
         with(with(t1a.files, "DRIVER", syntheticRun(1, 'A', 0, 2, 4)), "MUS101",
              syntheticRun(1, 'A', 26, 1, 8))},

        // Output files.
        {"earlier files are replaced whole", Anywhere, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", Bytes(9000, 0xFF));
             writeFile(s.folder / "MUS101", EarlierShortFile);
         },
         0, t1a.out, "", t1a.files},
        {"a file system that fills up keeps the earlier files",
         Root,
         imageOf({syntheticSeriesDisk(2, 'A')}),
         [](Stage& s) {
             // 16 pages; the earlier files take two, a filler all the rest
             // but one, which is left for DRIVER.
             if (!onSmallFileSystem(s, "")) {
                 GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
             }
             writeFile(s.folder / "MUS103", EarlierFile);
             writeFile(s.folder / "MUS104", EarlierFile);
             fillUp(s, 1);
         },
         1,
         t2a.out,
         writeError("MUS100", "No space left on device") +
             writeError("MUS101", "No space left on device") +
             writeError("MUS102", "No space left on device") +
             writeError("MUS103", "No space left on device") +
             writeError("MUS104", "No space left on device"),
         {{"DRIVER", t2a.files.at("DRIVER")}, {"MUS103", EarlierFile}, {"MUS104", EarlierFile}}},
        // Not a page left even for DRIVER: its bytes wait in no buffer, and
        // the failed write shows at once.
        {"a full file system keeps the earlier DRIVER",
         Root,
         imageOf({syntheticSeriesDisk(2, 'A')}),
         [](Stage& s) {
             if (!onSmallFileSystem(s, "")) {
                 GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
             }
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             fillUp(s, 0);
         },
         1,
         t2a.out,
         writeError("DRIVER", "No space left on device") +
             writeError("MUS100", "No space left on device") +
             writeError("MUS101", "No space left on device") +
             writeError("MUS102", "No space left on device") +
             writeError("MUS103", "No space left on device") +
             writeError("MUS104", "No space left on device"),
         {{"DRIVER", EarlierShortFile}}},
        {"a file-size limit keeps the earlier file",
         OwnProcess,
         disk1A,
         [](Stage& s) {
             writeFile(s.folder / "MUS100", EarlierFile);
             s.setup.inChild = [] {
                 const rlimit limit{2048, 2048};
                 setrlimit(RLIMIT_FSIZE, &limit);
             };
         },
         1,
         t1a.out,
         writeError("MUS100", "File too large") + writeError("MUS101", "File too large") +
             writeError("MUS102", "File too large"),
         {{"DRIVER", t1a.files.at("DRIVER")}, {"MUS100", EarlierFile}}},
        {"a rename that fails keeps the earlier file", Shim, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "MUS100", EarlierFile);
             injectFault(s, "TOLVCUT_FAIL_RENAME", "MUS100");
         },
         1, t1a.out, writeError("MUS100", "Input/output error"),
         with(t1a.files, "MUS100", EarlierFile)},
        // Standard output goes to a file: the lines still in its buffer die
        // with the program.
        {"SIGTERM while a file is written", Shim, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "MUS101", EarlierShortFile);
             injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(SIGTERM) + ":3");  // MUS101
         },
         128 + SIGTERM, "", "", without(with(t1a.files, "MUS101", EarlierShortFile), {"MUS102"})},
        {"SIGINT while a file is written", Shim, disk1A,
         [](Stage& s) {
             injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(SIGINT) + ":2");  // MUS100
         },
         128 + SIGINT, "", "", without(t1a.files, {"MUS100", "MUS101", "MUS102"})},
        // The link stays, and what it leads to is replaced whole, or not at all.
        {"DRIVER a link to a regular file is written through", NotWine, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "precious", EarlierFile);
             fs::create_symlink("precious", s.folder / "DRIVER");
         },
         0, t1a.out, "", with(without(t1a.files, {"DRIVER"}), "precious", t1a.files.at("DRIVER")),
         {{"DRIVER", "precious"}}},
        {"a link under a file-size limit keeps the file it leads to", OwnProcess | NotWine, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "precious", EarlierFile);
             fs::create_symlink("precious", s.folder / "MUS100");
             s.setup.inChild = [] { limitFileSize(2048); };
         },
         1, t1a.out,
         writeError("MUS100", "File too large") + writeError("MUS101", "File too large") +
             writeError("MUS102", "File too large"),
         {{"DRIVER", t1a.files.at("DRIVER")}, {"precious", EarlierFile}}, {{"MUS100", "precious"}}},
        // The sticky bit lets only a file's owner replace it; this one may
        // still be written, in place.
        {"a sticky folder with another user's writable DRIVER", Root | NotWine, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             fs::permissions(s.folder / "DRIVER", fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::group_write |
                                                      fs::perms::others_read |
                                                      fs::perms::others_write);
             fs::permissions(s.folder, fs::perms::all | fs::perms::sticky_bit);
             runAsNobody(s);
         },
         0, t1a.out, "", t1a.files},
        // A run that died without removing its temporary file, and whose
        // process id this run has.
        {"a stale temporary file of a dead run", NotWine, disk1A,
         [](Stage& s) {
             const std::string folder = s.folder.string();
             s.setup.inChild = [folder] {
                 const std::string stale =
                     folder + "/.DRIVER." + std::to_string(getpid()) + ".0.tmp";
                 const int descriptor = ::open(stale.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                 if (descriptor < 0 || write(descriptor, "stale", 5) != 5) {
                     _exit(126);
                 }
                 ::close(descriptor);
             };
         },
         0, t1a.out, "", with(t1a.files, ".DRIVER.<pid>.0.tmp", textBytes("stale"))},
        // As a user who may not write it (root may, and so does Wine for root).
        {"a read-only earlier file is refused", NotWine, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "MUS101", EarlierShortFile);
             fs::permissions(s.folder / "MUS101", fs::perms::owner_read | fs::perms::group_read |
                                                      fs::perms::others_read);
             if (geteuid() == 0) {
                 fs::permissions(s.folder, fs::perms::all);
                 s.setup.inChild = [] {
                     const uid_t nobody = 65534;
                     if (setgid(nobody) != 0 || setuid(nobody) != 0) {
                         _exit(126);
                     }
                 };
             }
         },
         1, t1a.out, writeError("MUS101", "Permission denied"),
         with(t1a.files, "MUS101", EarlierShortFile)},
        // No file can be made in the folder, but the earlier ones may be
        // written: they are, in place.
        {"a read-only folder of writable earlier files", NotWine, disk1A,
         [](Stage& s) { earlierFilesInReadOnlyFolder(s, EarlierShortFile); }, 0, t1a.out, "",
         t1a.files},
        // Written in place, a file over the limit would be cut short: it is
        // refused before it is opened, and DRIVER, under it, is written.
        {"a read-only folder of writable earlier files under a file-size limit",
         OwnProcess | NotWine, disk1A,
         [](Stage& s) {
             earlierFilesInReadOnlyFolder(s, EarlierShortFile, [] { limitFileSize(2048); });
         },
         1, t1a.out,
         writeError("MUS100", "File too large") + writeError("MUS101", "File too large") +
             writeError("MUS102", "File too large"),
         {{"DRIVER", t1a.files.at("DRIVER")},
          {"MUS100", EarlierShortFile},
          {"MUS101", EarlierShortFile},
          {"MUS102", EarlierShortFile}}},
        // Sparse earlier files hold no storage of their own: written in place,
        // each would be emptied and then find no room. They are refused first.
        {"a read-only folder on a full file system keeps the earlier files", Root | NotWine,
         disk1A,
         [](Stage& s) {
             if (!onSmallFileSystem(s, ",mode=0555")) {
                 GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
             }
             for (const char* name : {"DRIVER", "MUS100", "MUS101", "MUS102"}) {
                 const int file = ::open((s.folder / name).c_str(), O_WRONLY | O_CREAT, 0666);
                 ASSERT_EQ(ftruncate(file, 10), 0);
                 ::close(file);
                 fs::permissions(s.folder / name, fs::perms::all);
             }
             fillUp(s, 0);
             runAsNobody(s);
         },
         1, t1a.out,
         writeError("DRIVER", "No space left on device") +
             writeError("MUS100", "No space left on device") +
             writeError("MUS101", "No space left on device") +
             writeError("MUS102", "No space left on device"),
         {{"DRIVER", Bytes(10, 0)},
          {"MUS100", Bytes(10, 0)},
          {"MUS101", Bytes(10, 0)},
          {"MUS102", Bytes(10, 0)}}},
        {"a directory named DRIVER", Anywhere, disk1A,
         [](Stage& s) { fs::create_directory(s.folder / "DRIVER"); }, 1, t1a.out,
         writeError("DRIVER", onWine.empty() ? "Is a directory" : "Permission denied"),
         without(t1a.files, {"DRIVER"})},
        // DRIVER is small enough to wait in the stream's buffer: the disk
        // turns out full only when the file is closed.
        // The devices are the test's own: a fault that replaced the link's
        // target would otherwise replace the system's for every program.
        {"DRIVER a link to a full device", NotWine, disk1A,
         [](Stage& s) {
             if (!makeDeviceNode(s.folder / "full.device", DeviceNode::Full)) {
                 GTEST_SKIP() << "no device node can be made here";
             }
             fs::create_symlink("full.device", s.folder / "DRIVER");
         },
         1, t1a.out, writeError("DRIVER", "No space left on device"),
         without(t1a.files, {"DRIVER"}), {{"DRIVER", "full.device"}}},
        // A null device is no one's output file, though standard output goes
        // there.
        {"DRIVER a link to a null device, where standard output goes", NotWine, disk1A,
         [](Stage& s) {
             if (!makeDeviceNode(s.folder / "null.device", DeviceNode::Null)) {
                 GTEST_SKIP() << "no device node can be made here";
             }
             fs::create_symlink("null.device", s.folder / "DRIVER");
             s.setup.standardOutput = ::open((s.folder / "null.device").c_str(), O_WRONLY);
             s.descriptors = {s.setup.standardOutput};
         },
         0, "", "", without(t1a.files, {"DRIVER"}), {{"DRIVER", "null.device"}}},

        // Names that must not be written.
        {"the image named DRIVER", Anywhere, disk1A,
         [](Stage& s) {
             fs::rename(s.folder / ImageName, s.folder / "DRIVER");
             s.arguments = {"DRIVER"};
         },
         1, t1a.out, sameAsImage("DRIVER"), with(t1a.files, "DRIVER", disk1A)},
        {"DRIVER a link to the image", Anywhere, disk1A,
         [](Stage& s) {
             fs::create_symlink(ImageName, s.folder / "DRIVER");
             s.ignored.erase(ImageName);
         },
         1, t1a.out, sameAsImage("DRIVER"), withImage(without(t1a.files, {"DRIVER"}), disk1A),
         {{"DRIVER", ImageName}}},
        // Under Wine, opened by the Windows shell.
        {"standard output into MUS210", Anywhere, imageOf({syntheticSeriesDisk(2, 'B')}),
         [](Stage& s) { s.setup.outputFile = "MUS210"; }, 1, "", sameAsOutput("MUS210"),
         with(t2b.files, "MUS210", textBytes(expectedText(t2b.out)))},
        {"standard output appended to MUS210", Anywhere, imageOf({syntheticSeriesDisk(2, 'B')}),
         [](Stage& s) {
             writeFile(s.folder / "MUS210", EarlierShortFile);
             s.setup.outputFile = "MUS210";
             s.setup.appendOutput = true;
         },
         1, "", sameAsOutput("MUS210"),
         with(t2b.files, "MUS210", EarlierShortFile + textBytes(expectedText(t2b.out)))},
        // Under Wine, a handle made for a descriptor of a Unix shell.
        {"standard output into MUS210 from a Unix shell", Anywhere,
         imageOf({syntheticSeriesDisk(2, 'B')}),
         [](Stage& s) {
             s.setup.standardOutput = openForStage(s, "MUS210", O_WRONLY | O_CREAT | O_TRUNC);
         },
         1, "", sameAsOutput("MUS210"),
         with(t2b.files, "MUS210", textBytes(expectedText(t2b.out)))},
        {"standard output appended to MUS210 from a Unix shell", Anywhere,
         imageOf({syntheticSeriesDisk(2, 'B')}),
         [](Stage& s) {
             writeFile(s.folder / "MUS210", EarlierShortFile);
             s.setup.standardOutput = openForStage(s, "MUS210", O_WRONLY | O_APPEND);
         },
         1, "", sameAsOutput("MUS210"),
         with(t2b.files, "MUS210", EarlierShortFile + textBytes(expectedText(t2b.out)))},
        {"standard error into MUS100", Anywhere, disk1A,
         [](Stage& s) {
             s.setup.standardError = openForStage(s, "MUS100", O_WRONLY | O_CREAT | O_TRUNC);
         },
         1, t1a.out, "",
         with(t1a.files, "MUS100", textBytes(expectedText(sameAsErrorOutput("MUS100"))))},

        // Written in place.
        {"a read-only folder of longer earlier files", NotWine, disk1A,
         [](Stage& s) { earlierFilesInReadOnlyFolder(s, Bytes(9000, 0xFF)); }, 0, t1a.out, "",
         t1a.files},
        // A write that fails after the room check passed (btrfs keeps a small
        // file inside its metadata, which the free space does not count):
        // the earlier file keeps its bytes and its length.
        {"a write over an earlier file that fails keeps it", Shim | NotWine, disk1A,
         [](Stage& s) {
             earlierFilesInReadOnlyFolder(s, EarlierFile);
             injectFault(s, "TOLVCUT_FAIL_WRITING", std::to_string(ENOSPC) + ":2");  // MUS100
         },
         1, t1a.out, writeError("MUS100", "No space left on device"),
         with(t1a.files, "MUS100", EarlierFile)},
        {"a write past a shorter earlier file that fails keeps it", Shim | NotWine, disk1A,
         [](Stage& s) {
             earlierFilesInReadOnlyFolder(s, EarlierShortFile);
             injectFault(s, "TOLVCUT_FAIL_WRITING", std::to_string(ENOSPC) + ":3");  // MUS100
         },
         1, t1a.out, writeError("MUS100", "No space left on device"),
         with(t1a.files, "MUS100", EarlierShortFile)},
        {"a close that fails after a write in place is told", Shim | NotWine, disk1A,
         [](Stage& s) {
             earlierFilesInReadOnlyFolder(s, EarlierShortFile);
             injectFault(s, "TOLVCUT_FAIL_CLOSE", "2");  // MUS100
         },
         1, t1a.out, writeError("MUS100", "Input/output error"), t1a.files},
        // At their bounds the room checks let the files through: an earlier
        // file of one page makes room for a new one of a page, and a file as
        // large as the limit is under it.
        {"a read-only folder on a full file system with earlier files of a page", Root | NotWine,
         disk1A,
         [](Stage& s) {
             if (!onSmallFileSystem(s, ",mode=0555")) {
                 GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
             }
             for (const char* name : {"DRIVER", "MUS100", "MUS101", "MUS102"}) {
                 writeFile(s.folder / name, EarlierFile);
                 fs::permissions(s.folder / name, fs::perms::all);
             }
             fillUp(s, 0);
             runAsNobody(s);
         },
         0, t1a.out, "", t1a.files},
        {"a read-only folder under a file-size limit of one music file", OwnProcess | NotWine,
         disk1A,
         [](Stage& s) { earlierFilesInReadOnlyFolder(s, EarlierShortFile, [] { limitFileSize(4096); }); },
         0, t1a.out, "", t1a.files},
        // A folder that refuses new files, with no earlier file to write in
        // place: the folder's refusal is what is told.
        {"an empty read-only folder under a file-size limit", OwnProcess | NotWine, disk1A,
         [](Stage& s) {
             s.readOnlyFolder = true;
             fs::permissions(s.folder, fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
             runAsNobody(s, [] { limitFileSize(1024); });
         },
         1, t1a.out,
         writeError("DRIVER", "Permission denied") + writeError("MUS100", "Permission denied") +
             writeError("MUS101", "Permission denied") + writeError("MUS102", "Permission denied"),
         {}},
        // Where the system protects files in sticky folders, an existing file
        // of another user may be opened there, but not with O_CREAT.
        {"a sticky folder with another user's DRIVER that the system protects", Root | NotWine,
         disk1A,
         [](Stage& s) {
             const char* setting = "/proc/sys/fs/protected_regular";
             const Bytes before = readFile(setting);
             if (before.empty() || !saveBytes(setting, textBytes("1\n"))) {
                 GTEST_SKIP() << "cannot set " << setting;
             }
             s.undo.push_back([setting, before] { saveBytes(setting, before); });
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             fs::permissions(s.folder / "DRIVER", fs::perms::all);
             ASSERT_EQ(::chown((s.folder / "DRIVER").c_str(), 1, 1), 0);  // neither nobody nor root
             fs::permissions(s.folder, fs::perms::all | fs::perms::sticky_bit);
             runAsNobody(s);
         },
         0, t1a.out, "", t1a.files},

        // The disk.
        {"a read error inside the only disk stops the run", Shim, disk1A,
         [disk1A](Stage& s) {
             injectFault(s, "TOLVCUT_FAIL_READ_AT", byteOfSector(disk1A, 0, 25, 3, 10));  // MUS100
         },
         1, recognised(1, 'A') + cutting("DRIVER"), readError(ImageName, "Input/output error"),
         {{"DRIVER", t1a.files.at("DRIVER")}}},
        // Another program cuts the image short while it is read: the disks
        // the directory found at the start are not all there any more.
        {"an image that shrinks while read stops the run", Shim, threeDisks,
         [threeDisks, disk1A](Stage& s) {
             injectFault(s, "TOLVCUT_SHRINK_AT",
                         byteOfSector(threeDisks, disk1A.size(), 0, 15, 200) + ":" +
                             std::to_string(disk1A.size() + 1000));
         },
         1, t1a.out, imageShrank(ImageName), t1a.files},
        {"a FIFO that nothing writes to as the image", NotWine, disk1A,
         [](Stage& s) {
             ASSERT_EQ(mkfifo((s.folder / "image.fifo").c_str(), 0644), 0);
             s.arguments = {"image.fifo"};
         },
         1, "", notSeekable("image.fifo"), {}},

        // Files made beside the target.
        // A file named from the start is closed before it replaces the
        // earlier one: an error the file system reports at the close (NFS,
        // which makes no unnamed files) keeps the earlier file.
        {"a close that fails on a named temporary file keeps the earlier file", Shim, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             injectFault(s, "TOLVCUT_NO_UNNAMED_FILES", "1");
             injectFault(s, "TOLVCUT_FAIL_CLOSE", "1");  // DRIVER
         },
         1, t1a.out, writeError("DRIVER", "Input/output error"),
         with(t1a.files, "DRIVER", EarlierShortFile)},
        {"a close that fails takes a new file away again", Shim, disk1A,
         [](Stage& s) { injectFault(s, "TOLVCUT_FAIL_CLOSE", "1"); },  // DRIVER
         1, t1a.out, writeError("DRIVER", "Input/output error"), without(t1a.files, {"DRIVER"})},
        // A file is linked in under its own name once complete: killed just
        // after that, the run leaves it whole, and no temporary file.
        {"SIGKILL just after a new file is linked in", Shim, disk1A,
         [](Stage& s) {
             if (!makesUnnamedFiles(s.folder)) {
                 GTEST_SKIP() << "no unnamed files here";
             }
             injectFault(s, "TOLVCUT_SIGNAL_LINKED", std::to_string(SIGKILL) + ":2");  // MUS100
         },
         128 + SIGKILL, "", "", without(t1a.files, {"MUS101", "MUS102"})},
        {"no /proc and no links by descriptor: temporary files named at once", Shim, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "MUS101", EarlierShortFile);
             injectFault(s, "TOLVCUT_NO_PROC", "1");
             injectFault(s, "TOLVCUT_NO_EMPTY_PATH_LINKS", "1");
         },
         0, t1a.out, "", t1a.files},
        {"no /proc: unnamed files linked by descriptor", Shim, disk1A,
         [](Stage& s) {
             if (!makesUnnamedFiles(s.folder)) {
                 GTEST_SKIP() << "no unnamed files here";
             }
             if (geteuid() != 0) {
                 GTEST_SKIP() << "a link by descriptor takes CAP_DAC_READ_SEARCH";
             }
             writeFile(s.folder / "MUS101", EarlierShortFile);
             injectFault(s, "TOLVCUT_NO_PROC", "1");
         },
         0, t1a.out, "", t1a.files},
        {"a stale, longer temporary file of a dead run, without unnamed files", Shim, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             injectFault(s, "TOLVCUT_NO_UNNAMED_FILES", "1");
             const std::string folder = s.folder.string();
             s.setup.inChild = [folder] {
                 if (!saveBytes(staleTemporaryName(folder, "DRIVER", 0), Bytes(9000, 0xEE))) {
                     _exit(126);
                 }
             };
         },
         0, t1a.out, "", with(t1a.files, ".DRIVER.<pid>.0.tmp", Bytes(9000, 0xEE))},
        // The permission bits of an earlier file stay, the special ones too.
        {"earlier files of modes 4755 and 2644 keep them", NotWine, disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             writeFile(s.folder / "MUS100", EarlierShortFile);
             ASSERT_EQ(::chmod((s.folder / "DRIVER").c_str(), 04755), 0);
             ASSERT_EQ(::chmod((s.folder / "MUS100").c_str(), 02644), 0);
         },
         0, t1a.out, "", t1a.files, {}, {{"DRIVER", 04755}, {"MUS100", 02644}}},
        {"an earlier file of mode 0600 replaced through a named temporary file keeps it", Shim,
         disk1A,
         [](Stage& s) {
             writeFile(s.folder / "DRIVER", EarlierShortFile);
             ASSERT_EQ(::chmod((s.folder / "DRIVER").c_str(), 0600), 0);
             injectFault(s, "TOLVCUT_NO_UNNAMED_FILES", "1");
         },
         0, t1a.out, "", t1a.files, {}, {{"DRIVER", 0600}}},
        // A failed write closes its file: with room for the image and one
        // file more, each file still gets the reason of its own failure.
        {"a file-size limit with few descriptors", OwnProcess, disk1A,
         [](Stage& s) {
             s.setup.inChild = [] {
                 limitFileSize(2048);
                 limitOpenFilesTo(2);
             };
         },
         1, t1a.out,
         writeError("MUS100", "File too large") + writeError("MUS101", "File too large") +
             writeError("MUS102", "File too large"),
         {{"DRIVER", t1a.files.at("DRIVER")}}},
        {"every temporary name taken", Shim, disk1A,
         [](Stage& s) {
             injectFault(s, "TOLVCUT_NO_UNNAMED_FILES", "1");
             const std::string folder = s.folder.string();
             s.setup.inChild = [folder] {
                 for (int attempt = 0; attempt < 100; ++attempt) {
                     if (!saveBytes(staleTemporaryName(folder, "DRIVER", attempt), Bytes{})) {
                         _exit(126);
                     }
                 }
             };
         },
         1, t1a.out, noTemporaryName("DRIVER"), [&t1a] {
             Files files = without(t1a.files, {"DRIVER"});
             for (int attempt = 0; attempt < 100; ++attempt) {
                 files[".DRIVER.<pid>." + std::to_string(attempt) + ".tmp"] = Bytes{};
             }
             return files;
         }()},
        // ".<250 letters>.<pid>.0.tmp" is longer than a folder's entry may be.
        {"DRIVER a link to a file with a long name", NotWine, disk1A,
         [](Stage& s) {
             const std::string longName(250, 'L');
             writeFile(s.folder / longName, EarlierFile);
             fs::create_symlink(longName, s.folder / "DRIVER");
         },
         0, t1a.out, "",
         with(without(t1a.files, {"DRIVER"}), std::string(250, 'L'), t1a.files.at("DRIVER")),
         {{"DRIVER", std::string(250, 'L')}}},
        {"DRIVER a link to a file in the root folder", Root | NotWine, disk1A,
         [](Stage& s) {
             const std::string precious = "/.tolvcut-fault-test-" + std::to_string(getpid());
             writeFile(precious, EarlierFile);
             s.undo.push_back([precious] { fs::remove(precious); });
             fs::create_symlink(precious, s.folder / "DRIVER");
         },
         0, t1a.out, "", without(t1a.files, {"DRIVER"}),
         {{"DRIVER", "/.tolvcut-fault-test-" + std::to_string(getpid())}}, {},
         {{"/.tolvcut-fault-test-" + std::to_string(getpid()), t1a.files.at("DRIVER")}}},

        // Two files of two fresh file systems share an inode number, and
        // under Wine the drive's volume number too: they are still two files.
        {"the image, standard output and DRIVER on three fresh file systems", Root, disk1A,
         [disk1A](Stage& s) {
             const fs::path images = freshFileSystem(s, "images");
             const fs::path logs = freshFileSystem(s, "logs");
             const fs::path cuts = freshFileSystem(s, "cuts");
             if (images.empty() || logs.empty() || cuts.empty()) {
                 GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
             }
             writeFile(images / "x.d88", disk1A);
             s.setup.standardOutput = ::open((logs / "log.txt").c_str(), O_WRONLY | O_CREAT, 0644);
             s.descriptors = {s.setup.standardOutput};
             writeFile(cuts / "DRIVER", EarlierShortFile);
             struct stat image {}, log {}, driver {};
             ASSERT_EQ(::stat((images / "x.d88").c_str(), &image), 0);
             ASSERT_EQ(::stat((logs / "log.txt").c_str(), &log), 0);
             ASSERT_EQ(::stat((cuts / "DRIVER").c_str(), &driver), 0);
             if (image.st_ino != log.st_ino || image.st_ino != driver.st_ino) {
                 GTEST_SKIP() << "a fresh tmpfs numbers its files otherwise here";
             }
             s.folder = cuts;
             s.arguments = {"../images/x.d88"};
         },
         0, "", "", t1a.files},
    };

    // Every signal that ends a program removes the temporary file of the
    // write in progress first. The file gets its name at once here, as on a
    // file system without unnamed files; the earlier MUS101 stays.
    const std::pair<int, const char*> endingSignals[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},
        {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
        {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    };
    for (const auto& [ending, signalName] : endingSignals) {
        const int signalNumber = ending;  // a structured binding cannot be captured in C++17
        cases.push_back(
            {std::string(signalName) + " while a named temporary file is written", Shim, disk1A,
             [signalNumber](Stage& s) {
                 writeFile(s.folder / "MUS101", EarlierShortFile);
                 injectFault(s, "TOLVCUT_NO_UNNAMED_FILES", "1");
                 injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(signalNumber) + ":3");
                 s.setup.inChild = [] {
                     const rlimit noCore{0, 0};  // SIGQUIT would leave a core file
                     setrlimit(RLIMIT_CORE, &noCore);
                 };
             },
             128 + signalNumber, "", "",
             without(with(t1a.files, "MUS101", EarlierShortFile), {"MUS102"})});
    }
    // Written in place, a file is never left cut short: a signal that comes
    // between its opening and its closing ends the program once the file is
    // whole. Write 3 is MUS100's first.
    for (const auto& [ending, signalName] : endingSignals) {
        const int signalNumber = ending;
        cases.push_back(
            {std::string(signalName) + " while a file is written in place", Shim | NotWine, disk1A,
             [signalNumber](Stage& s) {
                 earlierFilesInReadOnlyFolder(s, EarlierShortFile, [] {
                     const rlimit noCore{0, 0};
                     setrlimit(RLIMIT_CORE, &noCore);
                 });
                 injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(signalNumber) + ":3");
             },
             128 + signalNumber, "", "",
             with(with(t1a.files, "MUS101", EarlierShortFile), "MUS102", EarlierShortFile)});
    }
    // Signals the program does not handle are held off as well: they would
    // end it between two writes just the same.
    const std::pair<int, std::string> unhandledSignals[] = {
        {SIGXCPU, "SIGXCPU"}, {SIGIO, "SIGIO"}, {SIGRTMIN + 1, "SIGRTMIN+1"}};
    for (const auto& [unhandled, signalName] : unhandledSignals) {
        const int signalNumber = unhandled;
        cases.push_back(
            {signalName + " while a file is written in place", Shim | NotWine, disk1A,
             [signalNumber](Stage& s) {
                 earlierFilesInReadOnlyFolder(s, EarlierShortFile, [] {
                     const rlimit noCore{0, 0};
                     setrlimit(RLIMIT_CORE, &noCore);
                 });
                 injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(signalNumber) + ":3");
             },
             128 + signalNumber, "", "",
             with(with(t1a.files, "MUS101", EarlierShortFile), "MUS102", EarlierShortFile)});
    }
    // The signals blocked when the program started stay blocked after a
    // write in place: one that comes is not let through by it.
    cases.push_back({"SIGUSR1 blocked from the start stays blocked", Shim | NotWine, disk1A,
                     [](Stage& s) {
                         earlierFilesInReadOnlyFolder(s, EarlierShortFile, [] {
                             sigset_t blocked;
                             sigemptyset(&blocked);
                             sigaddset(&blocked, SIGUSR1);
                             sigprocmask(SIG_BLOCK, &blocked, nullptr);
                         });
                         injectFault(s, "TOLVCUT_SIGNAL_WRITING",
                                     std::to_string(SIGUSR1) + ":3");
                     },
                     0, t1a.out, "", t1a.files});
    cases.push_back({"SIGHUP ignored from the start stays ignored", Shim, disk1A,
                     [](Stage& s) {
                         injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(SIGHUP) + ":3");
                         s.setup.inChild = [] { std::signal(SIGHUP, SIG_IGN); };
                     },
                     0, t1a.out, "", t1a.files});
    // Nothing can remove a file after SIGKILL: a file without a name until it
    // is complete leaves nothing to remove.
    cases.push_back({"SIGKILL while an unnamed temporary file is written", Shim, disk1A,
                     [](Stage& s) {
#ifdef O_TMPFILE
                         const int probe = ::open(s.folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
                         if (probe < 0) {
                             GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
                         }
                         ::close(probe);
#else
                         GTEST_SKIP() << "no unnamed files on this system";
#endif
                         writeFile(s.folder / "MUS101", EarlierShortFile);
                         injectFault(s, "TOLVCUT_SIGNAL_WRITING", std::to_string(SIGKILL) + ":3");
                     },
                     128 + SIGKILL, "", "",
                     without(with(t1a.files, "MUS101", EarlierShortFile), {"MUS102"})});
    return cases;
}

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.what;
}

// `name` with "<pid>" standing for process `pid`.
std::string withProcessId(std::string name, int pid) {
    const std::size_t at = name.find("<pid>");
    return at == std::string::npos ? name : name.replace(at, 5, std::to_string(pid));
}

class FaultTest : public testing::TestWithParam<FaultCase> {
protected:
    ScratchDir scratch;
};

bool canRun(unsigned needs, std::string& why) {
    const std::string launcher = launcherName();
#ifndef TOLVCUT_FAULT_SHIM
    if ((needs & Shim) == Shim) {
        why = "no fault shim in this build";
        return false;
    }
#endif
    if ((needs & OwnProcess) != 0 && !launcher.empty()) {
        why = "the program runs under " + launcher;
        return false;
    }
    if ((needs & NotWine) != 0 && launcher == "wine") {
        why = "the program runs under Wine";
        return false;
    }
    if ((needs & Root) != 0 && geteuid() != 0) {
        why = "not root";
        return false;
    }
    return true;
}

TEST_P(FaultTest, ExitStatusMessagesAndFilesLeft) {
    const FaultCase& c = GetParam();
    std::string why;
    if (!canRun(c.needs, why)) {
        GTEST_SKIP() << why;
    }
    Stage stage;
    stage.folder = scratch.path();
    writeFile(stage.folder / ImageName, c.image);
    if (c.arrange) {
        c.arrange(stage);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
    }
    const ToolRun run = runTolvcut(stage.arguments, stage.folder.string(), stage.setup);
    stage.closeDescriptors();

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, expectedText(c.out));
    EXPECT_EQ(run.err, expectedText(c.err));
    Files wantedFiles;
    for (const auto& [name, bytes] : c.files) {
        wantedFiles[withProcessId(name, run.pid)] = bytes;
    }
    std::set<std::string> names, wantedNames;
    std::map<std::string, std::string> links;
    for (const auto& entry : fs::directory_iterator(stage.folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            links[name] = fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file() && stage.ignored.count(name) == 0) {
            names.insert(name);
            const auto wanted = wantedFiles.find(name);
            EXPECT_TRUE(wanted == wantedFiles.end() || readFile(entry.path()) == wanted->second)
                << name << " holds other bytes";
        }
    }
    for (const auto& [name, bytes] : wantedFiles) {
        wantedNames.insert(name);
    }
    EXPECT_EQ(names, wantedNames);
    EXPECT_EQ(links, c.links);
    for (const auto& [name, mode] : c.modes) {
        struct stat status {};
        ASSERT_EQ(::lstat((stage.folder / name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777u, mode) << name << " has other permissions";
    }
    for (const auto& [path, bytes] : c.outside) {
        EXPECT_EQ(readFile(path), bytes) << path << " holds other bytes";
    }
}

std::string caseName(const testing::TestParamInfo<FaultCase>& info) {
    std::string name;
    bool upper = true;
    for (const char ch : info.param.what) {
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, testing::ValuesIn(faultCases()), caseName);

}  // namespace
