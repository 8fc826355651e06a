// Not part of Win32: how a program learns on Linux that the device behind a
// port that hung up may be back (a USB adapter plugged in again, a simulator
// that linked a new pseudo-terminal to the same name). Windows tells this
// only to windows, through WM_DEVICECHANGE, so the port component declares
// its own fallback there.
#pragma once

#include <windows.h>

// Starts an overlapped wait on a device that hung up. It completes with
// success when the device's path names a node other than the one it named
// when last looked at: a new device, or the same one with new permissions
// (udev sets them after creating the node). Opening the path again may then
// succeed; if it does not, the next wait ends only at the next change. PurgeComm with
// PURGE_RXABORT, or closing the handle, ends the wait with
// ERROR_OPERATION_ABORTED. A device that did not hang up has nothing to wait
// for: ERROR_INVALID_PARAMETER.
BOOL WINAPI WaitCommReturn(HANDLE hFile, LPOVERLAPPED lpOverlapped);
