// Renaming a file inside a directory without ever replacing another file.
#pragma once

#include <string>

namespace korimba::platform {

class Directory;

// Renames `from` to `to`, both names in `dir`. Never replaces an existing
// file: where `to` exists the result is EEXIST. Returns 0 or an errno.
//
// renameat2(RENAME_NOREPLACE) does it in one step. Where the file system
// refuses that flag, a non-directory is moved with link + unlink, which fails
// just as safely when the target exists. A rename that changes only the case
// of the letters, on a file system that ignores case, finds its target taken
// by the file itself; that one is done with a plain rename.
int MoveNoReplace(const Directory& dir, const std::string& from, const std::string& to);

}  // namespace korimba::platform
