// The folder a dropped image is cut into: its path without the extension of
// the image's name, by the rules of Windows paths.

#include "tolvcut/imagefolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Folder {
    const char* image;
    const char* folder;
};

const Folder Folders[] = {
    {"C:\\dumps\\game.d88", "C:\\dumps\\game"},
    {"game.d88", "game"},
    {"C:\\dumps\\game.D88", "C:\\dumps\\game"},
    {"C:/dumps/game.d88", "C:/dumps/game"},
    {"\\\\server\\share\\game.d88", "\\\\server\\share\\game"},
    // Only the last extension goes, and only the image name's.
    {"C:\\dumps\\game.disk1.d88", "C:\\dumps\\game.disk1"},
    {"C:\\my.dumps\\game.d88", "C:\\my.dumps\\game"},
    {"C:\\my.dumps\\game", "C:\\my.dumps\\game"},
    {"C:\\my.dumps/game", "C:\\my.dumps/game"},
    {"C:game.d88", "C:game"},
    {"C:.d88", "C:.d88"},
    // A name without an extension is its own folder's name.
    {"C:\\dumps\\game", "C:\\dumps\\game"},
    {"C:\\dumps\\.d88", "C:\\dumps\\.d88"},
    {"C:\\dumps\\..d88", "C:\\dumps\\..d88"},
    {"C:\\dumps\\...d88", "C:\\dumps\\...d88"},
    {"C:\\dumps\\.game.d88", "C:\\dumps\\.game"},
    {"C:\\dumps\\game..d88", "C:\\dumps\\game."},
    {"C:\\dumps\\game.", "C:\\dumps\\game"},
    // UTF-8 names: no byte of a character is a dot or a separator.
    {"C:\\\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf\\\xe8\xa1\xa8.d88",
     "C:\\\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf\\\xe8\xa1\xa8"},
    {"", ""},
};

TEST(ImageFolder, IsTheImagePathWithoutTheNamesExtension) {
    for (const Folder& c : Folders) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(std::string(c.image, imageFolderLength(c.image)), c.folder);
    }
}

}  // namespace
