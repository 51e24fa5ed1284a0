#pragma once
// The drop mode: the program as Explorer starts it (launchmode.h), with the
// images dropped on its icon as its arguments, in Explorer's order. Windows
// only.
//
// Each image is cut in turn into the folder beside it that is named after it
// (imagefolder.h), made when it is missing, by the same cutter, with the same
// messages, as an image named on a command line is cut into the current
// folder. A folder that cannot be made, a file of its name in the way say,
// is an error of that image alone: nothing of it is cut, and the next image
// still is. Started with no image (a double click), the program shows its
// usage and how to drop an image. Either way it then asks for Enter on
// standard output and waits for it, so that the window stays open until the
// messages have been read.

// Cuts the image at `imagePath` (UTF-8) into the current folder: the exit
// status of that one image.
using ImageCutter = int (*)(const char* imagePath);

// Cuts the `imageCount` images of `images` (the command line's UTF-16
// arguments after the program's name). `programName` (UTF-8) is what the
// usage calls the program. Returns the worst exit status of the images, or
// the usage's, once Enter has been pressed (or standard input has ended).
int cutDroppedImages(const char* programName, int imageCount, wchar_t* images[],
                     ImageCutter cutImage);
