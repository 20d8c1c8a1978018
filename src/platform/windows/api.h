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

// Windows' own test for a DOS device name ("NUL", "COM1:", "C:\\X\\CON.TXT"),
// exported by ntdll since the first Windows NT: 0 for none, else the
// device name's offset (high word) and length (low word), in bytes.
extern "C" ULONG NTAPI RtlIsDosDeviceName_U(PCWSTR name);
