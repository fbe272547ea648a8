// What a message box's text may hold. Qt breaks a line that is wider than
// its box shows (between any two kana of a Japanese line), so every text
// carries its own line breaks and each of its lines fits; names and folders
// put into a line are cut to the room the line leaves them.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

namespace korimba::ui {

// The widest a line of a box's text may be, in pixels of the dialog's font:
// 200 dialog units, what a box shows whole on a screen 800 pixels wide.
int BoxLineWidth();

// `name` cut to at most `width` pixels of the dialog's font: cut at its end
// (or its middle, for a folder's path), the cut marked with an ellipsis.
QString CutName(const QString& name, int width, Qt::TextElideMode where = Qt::ElideRight);

// `name`, to be put in for %1 of `pattern`, cut so that the line of
// `pattern` that holds %1 is no wider than BoxLineWidth().
QString NameForLine(const QString& pattern, const QString& name,
                    Qt::TextElideMode where = Qt::ElideRight);

// A message box as the dialogs show it: in the dialog's font, with `text`
// as it stands (plain text, its own line breaks) and `buttons`.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent);

}  // namespace korimba::ui
