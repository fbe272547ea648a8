/*
 * Measures and cuts the texts of message boxes. Every width is reckoned in DialogFont(), the font
 * MakeMessageBox also gives its boxes, so the two must stay the same for a cut line to fit.
 */
#include "ui/box_text.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "ui/dialog_font.h"

namespace korimba::ui {

namespace {

// The room a name keeps however long the rest of its line: a few characters.
constexpr int kLeastNameWidth = 40;  // dialog units

}  // namespace

int BoxLineWidth() {
    return DialogUnits(QFontMetrics(DialogFont())).X(200);
}

QString CutName(const QString& name, int width, Qt::TextElideMode where) {
    return QFontMetrics(DialogFont()).elidedText(name, where, width);
}

QString NameForLine(const QString& pattern, const QString& name, Qt::TextElideMode where) {
    const QFontMetrics metrics(DialogFont());
    const DialogUnits du(metrics);
    for (const QString& line : pattern.split(u'\n')) {
        if (!line.contains(QStringLiteral("%1")))
            continue;
        QString rest = line;
        rest.remove(QStringLiteral("%1"));
        // If the rest of the line takes 150 of the 200 units, the name gets about 50. If it takes
        // 180, the name gets 40 rather than 20: the floor outweighs the limit.
        const int room =
            std::max(BoxLineWidth() - metrics.horizontalAdvance(rest), du.X(kLeastNameWidth));
        return CutName(name, room, where);
    }
    return name;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, parent);
    // Keeps a file name with something like <b> in it from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setFont(DialogFont());
    return box;
}

}  // namespace korimba::ui
