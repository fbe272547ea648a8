#include "ui/prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace korimba::ui {

void QtPrompter::Critical(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

void QtPrompter::Warning(QWidget* parent, const QString& caption, const QString& text,
                         const QString& details) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

bool QtPrompter::Ask(QWidget* parent, const QString& caption, const QString& text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::ChooseFolder(QWidget* parent, const QString& title,
                                                const QString& start) {
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

int QtPrompter::RunModal(QDialog& dialog) {
    return dialog.exec();
}

void QtPrompter::RunMenu(QMenu& menu, const QPoint& globalPos) {
    menu.exec(globalPos);
}

}  // namespace korimba::ui
