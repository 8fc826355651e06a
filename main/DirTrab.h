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

// What line 2 holds for the drive whose volume has its root at `raiz`: a
// drive's letter in lower case, as the drive list holds it ("C:/" -> 'c');
// where the system has no drive letters, "/", the root of its one tree of
// folders. Line 1 already names the folder and so its volume, which is what
// the window restores; a letter written on Windows is then passed over, and
// a reader on Windows finds one character that names no drive.
char LetraDoDrive(const std::string& raiz);

}  // namespace quorix
