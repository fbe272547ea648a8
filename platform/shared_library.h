// A shared library loaded while the program runs (dlopen), for a part that
// only some runs need and whose loading would slow every start.
#pragma once

#include <memory>

#include "platform/result.h"

namespace korimba::platform {

class SharedLibrary {
  public:
    // Loads the library `name` (a file name: searched for where the program's
    // own search path for libraries says, as the dynamic loader does),
    // binding every symbol now; it stays loaded until the program ends.
    // Fails with ENOENT where no such library is found, ELIBBAD where one is
    // found but cannot be loaded.
    static Result<SharedLibrary> Open(const char* name);

    // Loads `file`, a module of Korimba's own, from the module folder below
    // the running program's prefix (/usr/lib/<arch>/korimba for
    // /usr/bin/korimba-cli). A program run from the build folder, where it
    // may sit a folder or two deeper (build/cli/, build/tests/core/), finds
    // it below the build folder. Fails as Open does, with ENOENT where no
    // such place holds the module.
    static Result<SharedLibrary> OpenModule(const char* file);

    // The address of `symbol` in the library, or nullptr where it has none.
    void* Symbol(const char* symbol) const;

  private:
    struct Unload {
        void operator()(void* handle) const;
    };
    explicit SharedLibrary(void* handle) : handle_(handle) {}

    std::unique_ptr<void, Unload> handle_;
};

}  // namespace korimba::platform
