// Where Korimba's own modules are: programs and files that only some runs
// need (the Exif helper), in the module folder below the running program's
// prefix.
#pragma once

#include <string>

#include "platform/result.h"

namespace korimba::platform {

// The path of `file` in the module folder below the running program's
// prefix (/usr/lib/<arch>/korimba for /usr/bin/korimba-cli). A program run
// from the build folder, where it may sit a folder or two deeper (build/cli/,
// build/tests/core/), finds it below the build folder. ENOENT where no such
// place holds it.
Result<std::string> ModulePath(const char* file);

}  // namespace korimba::platform
