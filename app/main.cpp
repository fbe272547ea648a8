// korimba: the batch renamer's window.
#include <cstdio>

#include "app/rename_app.h"

int main(int argc, char** argv) {
    if (korimba::AsksForVersion(argc, argv)) {
        std::printf("%.*s\n", static_cast<int>(korimba::kVersionText.size()),
                    korimba::kVersionText.data());
        return 0;
    }
    korimba::CRenameApp app(argv[0]);
    return app.InitInstance();
}
