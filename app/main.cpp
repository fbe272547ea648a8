// korimba: the batch renamer's window.
#include <cstdio>

#include "app/rename_app.h"
#include "ui/strings.h"

int main(int argc, char** argv) {
    if (korimba::AsksForVersion(argc, argv)) {
        std::printf("%s\n", korimba::ui::text::kVersion);
        return 0;
    }
    korimba::CRenameApp app(argv[0]);
    return app.InitInstance();
}
