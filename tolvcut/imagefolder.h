#pragma once
// The folder that an image dropped on the program is cut into: beside the
// image, named after it without its extension (C:\dumps\game.d88 into
// C:\dumps\game), so that the files of two images never mix and the user
// finds them where the image is. The rules are Windows' own, whatever system
// the function runs on: a path's components end at '\' or '/', a drive's
// ':' ends the drive. The path is UTF-8, as the program holds names on
// Windows (filenames.h), in which no byte of another character is one of
// those (in Shift_JIS a second byte may be '\').

#include <cstddef>

// The length of the folder's path, which is the start of `imagePath`: up to
// the dot of the image name's extension (its last dot). A name without one,
// or with nothing but dots before it (".d88", "..d88", whose folders would be
// "" or "." or ".."), has no extension: the folder's path is then the whole
// path, and the image itself stands in the folder's way.
std::size_t imageFolderLength(const char* imagePath);
