// The Win32 headers, included the one way every file of this host's set
// uses them: no min/max macros, and only the parts of windows.h in use.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
