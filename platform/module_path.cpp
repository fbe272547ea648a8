#include "platform/module_path.h"

#include <unistd.h>

#include <cerrno>

#include "platform/current_directory.h"

namespace korimba::platform {

Result<std::string> ModulePath(const char* file) {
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
        std::string path = *prefix + "/" KORIMBA_MODULE_DIR "/" + file;
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return Error(ENOENT, "access");
}

}  // namespace korimba::platform
