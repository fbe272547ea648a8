#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/current_directory.h"

namespace korimba::platform {

Result<SharedLibrary> SharedLibrary::Open(const char* name) {
    // Never unloaded, even when its handle goes: a library may have set up
    // state of its own that outlives any one use (exiv2 its XMP toolkit and
    // tables), and unloading it at the end of the program would only
    // orphan that.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        // dlerror's text is the only account the loader gives of what failed.
        const char* why = dlerror();
        const bool missing = why != nullptr && std::strstr(why, "No such file") != nullptr;
        return Error(missing ? ENOENT : ELIBBAD, "dlopen");
    }
    return SharedLibrary(handle);
}

Result<SharedLibrary> SharedLibrary::OpenModule(const char* file) {
    // The program's folder and the two above it. Installed, the one above
    // is the prefix (/usr for /usr/bin): it is tried first.
    std::string folders[3];
    std::string folder = ExecutablePath();
    for (std::string& each : folders) {
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        folder.resize(slash);
        each = folder;
    }
    for (const std::string* prefix : {&folders[1], &folders[0], &folders[2]}) {
        if (prefix->empty())
            continue;
        const std::string path = *prefix + "/" KORIMBA_MODULE_DIR "/" + file;
        Result<SharedLibrary> opened = Open(path.c_str());
        if (opened || opened.error().code() != ENOENT)
            return opened;
    }
    return Error(ENOENT, "dlopen");
}

void* SharedLibrary::Symbol(const char* symbol) const {
    return dlsym(handle_.get(), symbol);
}

void SharedLibrary::Unload::operator()(void* handle) const {
    dlclose(handle);
}

}  // namespace korimba::platform
