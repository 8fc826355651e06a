// Whole-file reads and writes for every file the program keeps: settings
// files, parameter files, the password setting and saved traffic. No Qt, so
// the file formats and the port code reach it too.
#pragma once

#include <cstddef>
#include <string>

namespace vcl {

// Who may read the file a save writes.
enum class FileAccess {
  // A file that is there keeps its permissions; a new one takes the
  // process's default (its umask).
  kAsBefore,
  // The owner alone (0600), whatever the file allowed before: for a file
  // that holds what other users must not read, such as a password's hash.
  kOwnerOnly,
};

// Replaces the file at `path` with `bytes` so that a reader, a crash or a
// second instance writing the same file never sees anything but the old
// file whole or the new file whole: the bytes go to a temporary file with a
// name of its own ("NAME.~PID-N-T.tmp") in the same folder, are flushed to
// the disk, and the temporary file is renamed over the target, whose folder
// is then flushed too.
//
// The file the user named is the one that changes. A symbolic link is
// followed to its target, which is replaced beside itself, so the link stays
// a link; but not a link in a sticky folder that every user may write (as
// /tmp) that belongs neither to the process's user nor to the folder's
// owner, which another user may have planted there to have a system file
// replaced: the save is then refused, as the kernel refuses to follow such
// a link. A file that is there keeps its mode, and its owner and group where
// the process may set them (root saving over a user's file). A file with
// other hard links is written in place, once the whole new contents are on
// the disk in a copy beside it ("NAME.~PID-N-T.novo"), its name included
// (a folder that cannot be flushed refuses the save): a rename would give
// this name a new file and leave the other names the old one. That write is
// not atomic; when it fails part-way the copy stays and `reason` names it,
// and a crash during it leaves the copy too.
//
// A target the process may not write is refused, though its folder would
// let a rename replace it. The temporary files of saves killed half-way
// (their process no longer runs) are removed from the folder on the way.
// On failure nothing is replaced, no temporary file is left, and `reason`
// (when given) receives the system's reason in the tool's words ("arquivo
// ou pasta não existe", "permissão negada", "não há espaço livre no
// dispositivo", ...).
bool SaveFileAtomically(const std::string& path, const std::string& bytes,
                        std::string* reason = nullptr, FileAccess access = FileAccess::kAsBefore);

// Reads at most `limit` bytes from the start of the file at `path` into
// `bytes`, so a settings reader never takes more than its format can hold,
// however large the file is. A caller that must tell an oversized file from
// a full one asks for one byte more than it accepts. False, with the system's
// reason, when the file cannot be opened or read (missing, no permission, a
// folder); `bytes` is then left as it was.
bool ReadFileHead(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string* reason = nullptr);

// Adds `bytes` at the end of the file at `path`, creating it when missing;
// `firstBytes` go ahead of them when the file is empty (a header). The bytes
// go in one write, which is flushed to the disk before this returns, so a
// crash or a power cut leaves every earlier append whole and loses at most
// this one. False, with the system's reason, when the file cannot be opened
// or written; a short write is a failure too (a full disk). The bytes go
// into the file itself, so a symbolic link leads to its target and the file
// keeps its mode, owner and other names as they are.
bool AppendToFile(const std::string& path, const std::string& bytes,
                  const std::string& firstBytes = {}, std::string* reason = nullptr);

}  // namespace vcl
