/*
 * Picks the dialogs' font. The form without arguments gathers the installed families and the
 * locale, and the other decides from those.
 */
#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>

namespace korimba::ui {

QFont DialogFont(const QStringList& families, bool japanese) {
    if (!japanese) {
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        // QFontInfo describes the font actually matched, which can differ from the one requested.
        if (!QFontInfo(desktop).fixedPitch())
            return desktop;
        QFont font(QStringLiteral("Sans Serif"));
        font.setPointSizeF(desktop.pointSizeF());
        font.setStyleHint(QFont::SansSerif);
        return font;
    }
    // The table's order decides, not that of `families`: IPAPGothic wins over Noto Sans CJK JP
    // when both are installed.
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
    return DialogFont(QFontDatabase::families(), QLocale().language() == QLocale::Japanese);
}

}  // namespace korimba::ui
