#include "tolvcut/dropmode.h"

#include <direct.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tolvcut/console.h"
#include "tolvcut/filenames.h"
#include "tolvcut/imagefolder.h"
#include "tolvcut/messages.h"

namespace {

constexpr int Failure = 1;
constexpr int Utf8Capacity = 3 * MaxWideName;  // three bytes at most for a UTF-16 unit

// The folder the program was started in: every image's path is taken from
// there, although the program works in the folder of the image before.
wchar_t startFolder[MaxWideName];
wchar_t wideImagePath[MaxWideName];
char imagePath[Utf8Capacity];
char folderPath[Utf8Capacity];

// The image's whole path, in UTF-8 in imagePath: the cutter reads the image
// from inside its folder, where a relative path would lead elsewhere.
// Explorer passes whole paths; a path that cannot be made whole becomes
// empty, which no file call finds, as on the command line.
void takeImagePath(const wchar_t* given) {
    SetCurrentDirectoryW(startFolder);
    const DWORD length = GetFullPathNameW(given, MaxWideName, wideImagePath, nullptr);
    if (length == 0 || length >= MaxWideName ||
        !argumentInUtf8(wideImagePath, imagePath, Utf8Capacity)) {
        imagePath[0] = '\0';
    }
}

// Attributes of the file at `path`, or INVALID_FILE_ATTRIBUTES.
DWORD attributesOf(const char* path) {
    return GetFileAttributesW(WideName(path).get());
}

// A folder is made for a file alone. What is no file (a folder dropped, a
// missing name) goes to the cutter as it is, which says that it cannot open
// it and writes nothing; no empty folder is left for it.
bool isFile(const char* path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Makes the image's folder when it is missing and works in it from now on.
// False, told, when it cannot: then nothing of the image is cut.
bool enterFolderOf(const char* path) {
    const std::size_t length = imageFolderLength(path);
    std::memcpy(folderPath, path, length);
    folderPath[length] = '\0';
    const WideName folder(folderPath);
    int error = 0;
    if (_wmkdir(folder.get()) != 0) {
        // An existing folder is used as it is; a file of its name is in the way.
        error = errno;
        const DWORD attributes = attributesOf(folderPath);
        if (error == EEXIST && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = 0;
        }
    }
    if (error == 0 && _wchdir(folder.get()) != 0) {
        error = errno;
    }
    if (error != 0) {
        report(DropFolderErrorFormat, nameForMessages(folderPath), std::strerror(error));
        return false;
    }
    return true;
}

int cutDroppedImage(const wchar_t* given, ImageCutter cutImage) {
    takeImagePath(given);
    if (isFile(imagePath) && !enterFolderOf(imagePath)) {
        return Failure;
    }
    return cutImage(imagePath);
}

// Keys pressed while the images were cut are dropped first, so that the
// window closes only on a press of Enter after the messages are out. (On
// anything but a console, as in the tests, there is nothing to drop.)
void waitForEnter() {
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
    for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar()) {
    }
}

}  // namespace

int cutDroppedImages(const char* programName, int imageCount, wchar_t* images[],
                     ImageCutter cutImage) {
    GetCurrentDirectoryW(MaxWideName, startFolder);
    int status = 0;
    if (imageCount < 1) {
        report(UsageFormat, nameForMessages(programName));
        reportText(DropHintMessage);
        status = Failure;
    }
    for (int i = 0; i < imageCount; ++i) {
        status = std::max(status, cutDroppedImage(images[i], cutImage));
    }
    announceText(PressEnterMessage);
    finishStandardOutput();
    waitForEnter();
    return status;
}
