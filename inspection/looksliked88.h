#pragma once
// Whether a file is a D88 image at all: the one rule that d88info's report,
// its comparison, d88merge and the page (through the report's looksLikeD88)
// follow.
//
// A file is a D88 image when tolvcut recognises a disk in it, whatever its
// headers say (a media byte of 0xD7 on a disk tolvcut cuts from), or when
// its first disk header makes sense: a size field of at least a header's
// 688 bytes (one past the end of the file is a dump cut short), a known
// media byte, and no track at all or at least one track offset from the
// end of the header (672 for a track table of 160 entries) to the size
// field, and within the bytes the file holds. A damaged dump is still a
// dump: one entry of the table inside the header, beside good tracks, does
// not make it some other kind of file, nor does its end cut short; a README
// or a picture has neither a disk tolvcut recognises nor such a header.

#include "image/d88image.h"
#include "inspection/diskchain.h"
#include "inspection/imagewindow.h"

namespace d88info {

// The rule for the file `window` reads, whose chain of disks is `chain`:
// the first disk's header from the headers the walk kept, and tolvcut's
// own calls through `reader`, open on the window, only where that header
// does not tell.
bool looksLikeD88(ImageWindow& window, const DiskChain& chain, d88::D88Image& reader);

}  // namespace d88info
