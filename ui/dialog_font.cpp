#include "ui/dialog_font.h"

#include <QFontDatabase>

namespace korimba::ui {

QFont DialogFont(const QStringList& families) {
    for (const char* name : kDialogFontFamilies) {
        const QString wanted = QString::fromUtf8(name);
        if (families.contains(wanted, Qt::CaseInsensitive)) {
            QFont font(wanted, kDialogFontPointSize);
            font.setStyleHint(QFont::SansSerif);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kDialogFontPointSize);
    return font;
}

QFont DialogFont() {
    return DialogFont(QFontDatabase::families());
}

}  // namespace korimba::ui
