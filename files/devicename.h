#pragma once
// Windows takes AUX, CON, NUL, COM1, LPT1, CONIN$, CONOUT$ and the like, in
// any folder and with any extension, for a device: no such name is a file,
// to read as an image or to replace by an output. The full path Windows makes
// of one is in the device namespace (\\.\). A path given there already, such
// as a named pipe's, is the user's own choice, and not counted here.

// Whether `path` (UTF-8) names a device so; false on other systems, where a
// device is told by its status.
bool namesAWindowsDevice(const char* path);
