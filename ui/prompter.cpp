/*
 * Opens the dialogs' message boxes, folder browser, modal dialogs and menus through Qt, each call
 * returning only once its window has closed. CRenameDlg wraps the prompter it is given, or a
 * QtPrompter of its own, in a ClosablePrompter and asks everything through that. SaveAndClose
 * calls Close on the wrapper, after which its calls return at once with the answer a user who
 * declined would give.
 */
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
    // Anything but Yes counts as No, so a box dismissed without a choice agrees to nothing.
    return box->exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::ChooseFolder(QWidget* parent, const QString& title,
                                                const QString& start) {
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    // Qt reports a cancelled browser as an empty string.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

int QtPrompter::RunModal(QDialog& dialog) {
    return dialog.exec();
}

void QtPrompter::RunMenu(QMenu& menu, const QPoint& globalPos) {
    // The chosen action is not returned: its triggered signal has already done the work.
    menu.exec(globalPos);
}

const WorkClock& Prompter::Clock() const {
    return SteadyWorkClock();
}

void ClosablePrompter::Critical(QWidget* parent, const QString& caption, const QString& text) {
    // The flag is read only on entry, so a box already open when Close is called stays up until it
    // is answered.
    if (!closed_)
        inner_.Critical(parent, caption, text);
}

void ClosablePrompter::Warning(QWidget* parent, const QString& caption, const QString& text,
                               const QString& details) {
    if (!closed_)
        inner_.Warning(parent, caption, text, details);
}

void ClosablePrompter::Information(QWidget* parent, const QString& caption, const QString& text) {
    if (!closed_)
        inner_.Information(parent, caption, text);
}

bool ClosablePrompter::Question(QWidget* parent, const QString& caption, const QString& text) {
    // Once closed, the && stops before the inner prompter is reached, and false means No.
    return !closed_ && inner_.Question(parent, caption, text);
}

std::optional<QString> ClosablePrompter::ChooseFolder(QWidget* parent, const QString& title,
                                                      const QString& start) {
    if (closed_)
        return std::nullopt;
    return inner_.ChooseFolder(parent, title, start);
}

int ClosablePrompter::RunModal(QDialog& dialog) {
    // Rejected is also what a cancelled dialog returns, so callers need no separate case for
    // closing.
    return closed_ ? QDialog::Rejected : inner_.RunModal(dialog);
}

void ClosablePrompter::RunMenu(QMenu& menu, const QPoint& globalPos) {
    if (!closed_)
        inner_.RunMenu(menu, globalPos);
}

}  // namespace korimba::ui
