#include "ui/prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include "ui/box_text.h"
#include "ui/long_work.h"

namespace korimba::ui {

void QtPrompter::Critical(QWidget* parent, const QString& caption, const QString& text) {
    MakeMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent)->exec();
}

void QtPrompter::Warning(QWidget* parent, const QString& caption, const QString& text,
                         const QString& details) {
    const auto box = MakeMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->exec();
}

void QtPrompter::Information(QWidget* parent, const QString& caption, const QString& text) {
    MakeMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, parent)->exec();
}

bool QtPrompter::Question(QWidget* parent, const QString& caption, const QString& text) {
    const auto box = MakeMessageBox(QMessageBox::Question, caption, text,
                                    QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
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

const WorkClock& Prompter::Clock() const {
    return SteadyWorkClock();
}

}  // namespace korimba::ui
