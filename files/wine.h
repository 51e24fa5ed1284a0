#pragma once
// Whether the Windows program runs under Wine, which a Windows program cannot
// otherwise tell from Windows: Wine's ntdll exports wine_get_version, which
// Windows' does not. Where it matters: Wine gives every Unix file system on
// a drive the drive's one volume serial number, and gives a program started
// from a terminal a console of its own.

bool runningUnderWine();
