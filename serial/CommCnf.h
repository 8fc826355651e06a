// The serial settings file: 16 lines, one decimal integer each, CR LF. Read
// once at start-up into the port, written by the settings dialog.
#pragma once

#include <string>

#include "Comms.h"

// The file a port with this Tag writes: "Comm.Cnf", "Comm2.Cnf", "Comm3.Cnf",
// "Comm4.Cnf"; empty for any other Tag.
std::string CommCnfFileName(int Tag);

// A folder and a file name joined with a backslash, turned into a path the
// running system opens ("\" becomes "/" on POSIX; a doubled separator is
// harmless).
std::string JoinSettingsPath(const std::string& Directory, const std::string& FileName);

// Reads the 16 values of a settings file's text into the port, storing each
// as soon as it is read. A value that is not a whole number raises
// vcl::EInOutError "Invalid numeric input"; a Boolean line other than 0 or 1
// raises vcl::ERangeError. Values read before the faulty line stay in the
// port; values missing at the end read as 0.
void ReadCommCnf(const std::string& Text, TComPort& Port);

// The file text for the port's current settings.
std::string FormatCommCnf(const TComPort& Port);

// Reads StartDir joined with "\Comm.Cnf" into the port. A missing file leaves
// the port as it is and returns false. Errors of ReadCommCnf pass through.
bool CarregaParametrosComm(const std::string& StartDir, TComPort& Port);

// Writes the port's settings file (named by its Tag) into its Directory,
// through a temporary file renamed over the old one, so a failed write leaves
// the old file whole. Returns false when nothing was written; the caller
// does not report it.
bool WriteCommCnf(const TComPort& Port);
