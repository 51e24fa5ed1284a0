#include "tolvcut/imagefolder.h"

namespace {

// What ends a component of a Windows path: either slash, and the colon
// after a drive letter ("C:game.d88" names game.d88 in drive C's current folder).
bool endsComponent(char ch) {
    return ch == '\\' || ch == '/' || ch == ':';
}

}  // namespace

std::size_t imageFolderLength(const char* imagePath) {
    std::size_t length = 0;
    std::size_t extensionDot = 0;
    bool hasExtension = false;
    bool stemHasName = false;  // something but dots before: "." and ".." name folders already
    for (; imagePath[length] != '\0'; ++length) {
        const char ch = imagePath[length];
        if (endsComponent(ch)) {
            hasExtension = false;
            stemHasName = false;
        } else if (ch == '.' && stemHasName) {
            extensionDot = length;
            hasExtension = true;
        } else if (ch != '.') {
            stemHasName = true;
        }
    }
    return hasExtension ? extensionDot : length;
}
