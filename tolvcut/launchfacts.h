#pragma once
// The facts of the program's start that decide its launch mode
// (launchmode.h), asked of Windows. Windows only.

#include "tolvcut/launchmode.h"

LaunchFacts gatherLaunchFacts();
