// DirTrab.Cnf, in the start folder: the working folder on line 1, whole, and
// the drive on line 2, of which only the first character counts; each line
// ended by CR LF.
#pragma once

#include <cstddef>
#include <string>

namespace quorix {

struct TDirTrab {
  std::string pasta;
  // The drive letter as stored, in either case; 0 when line 2 is empty.
  char drive = 0;
};

// Line 1 is a path, line 2 one character: whatever lies past this many bytes
// is no setting.
inline constexpr std::size_t kMaxDirTrab = 64 * 1024;

// Never fails: missing lines read as empty, as the run-time library reads
// past the end of a text file.
TDirTrab LeDirTrabCnf(const std::string& texto);

std::string FormataDirTrabCnf(const TDirTrab& dirTrab);

// What line 2 holds where the system has no drive letters: the root of its
// one tree of folders, whose volume line 1 already names. A reader there
// takes the volume from the folder and passes over line 2, so a letter
// written on Windows does no harm, and a reader on Windows finds one
// character that names no drive.
inline constexpr char kDriveSemLetra = '/';

}  // namespace quorix
