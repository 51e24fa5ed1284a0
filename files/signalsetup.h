#pragma once
// The signals every program sets up before it writes anything.
//
// A reader that goes away (`d88info x.d88 | head -1`) or a file that meets
// the limit on the size of files (ulimit -f) is a write that fails and is
// told as any other, not a signal that ends the program in silence, part-way
// through its files: SIGPIPE and SIGXFSZ are ignored, where the system has
// them.
void ignoreSignalsOfFailedWrites();
