#pragma once
// The files that the program must not write: the image it reads, and the
// files that standard output and standard error go to. A cut file of one of
// those names is refused; a standard stream that is the image itself ends
// the run before a word is written to it.

#include "files/fileidentity.h"

// Learns which files the image at `imagePath` and the two standard streams
// are. Without it nothing is guarded.
void protectFiles(const char* imagePath);

// True when standard output or standard error is the image itself, in
// whatever mode it was opened. Then nothing may be written to that stream:
// the refusal is said on the other one (on neither when both are the image).
bool standardStreamIsImage(const char* imagePath);

// The refusal for a file to cut that is `target` (its format takes the
// file's name), or null when the file may be written.
const char* refusalFor(const FileIdentity& target);
