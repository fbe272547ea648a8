#include "ui/app_icon.h"

#include <QtGlobal>

// The icons are compiled into this static library; registering them here
// also keeps the linker from dropping them.
static void RegisterIcons() {
    Q_INIT_RESOURCE(korimba_icons);
}

namespace korimba::ui {

QIcon AppIcon() {
    RegisterIcons();
    QIcon icon;
    icon.addFile(QStringLiteral(":/korimba/korimba-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/korimba/korimba-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace korimba::ui
