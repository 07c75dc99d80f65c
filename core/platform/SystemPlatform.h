#pragma once

// The platform of the system the program is built for.
#ifdef _WIN32
#include "PlatformWin32.h"
using SystemPlatform = Win32Platform;
#else
#include "PlatformLinux.h"
using SystemPlatform = LinuxPlatform;
#endif
