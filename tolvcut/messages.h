#pragma once
// Every text the program prints. The Japanese texts are Shift_JIS (code page
// 932) bytes, as the native console shows them; they are kept as byte escapes
// so that no editor or compiler setting can change them.

#include "series/announcement.h"

// The recognition message of each disk is the series' own.
using series::recognitionMessage;

extern const char UsageFormat[];  // program name
// The drop mode's (Windows, started by Explorer: dropmode.h).
extern const char DropHintMessage[];
extern const char DropFolderErrorFormat[];  // folder path, the system's reason
extern const char PressEnterMessage[];
extern const char OpenFailureMessage[];
extern const char CuttingFormat[];              // file name
extern const char ShortRunWarningFormat[];      // file name, bytes asked, bytes written
extern const char FailedReadsWarningFormat[];   // file name, records, image path
extern const char MissingDataWarningFormat[];   // file name
extern const char WriteErrorFormat[];           // file name, the system's reason
extern const char NoTemporaryNameFormat[];      // file name
extern const char ReadErrorFormat[];            // image path, the system's reason
extern const char NotSeekableFormat[];          // image path
extern const char ImageShrankFormat[];          // image path
extern const char TooManyDisksFormat[];         // image path, MaxDisks, MaxDisks
extern const char StandardOutputErrorFormat[];  // the system's reason
extern const char SameAsImageFormat[];          // file name
extern const char SameAsOutputFormat[];         // file name
extern const char SameAsErrorOutputFormat[];    // file name
extern const char OutputIsImageFormat[];        // image path
extern const char ErrorOutputIsImageFormat[];   // image path
