// Everything the dialogs ask of the user in a window of its own: message
// boxes, the folder browser and modal dialogs. The dialogs go through this
// interface, so tests answer them without a modal loop.
#pragma once

#include <QString>
#include <optional>

class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace korimba::ui {

class WorkClock;

class Prompter {
  public:
    virtual ~Prompter() = default;

    // A message box with the error icon and one OK button.
    virtual void Critical(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A message box with the warning icon and one OK button; `details` is the
    // whole story where `text` is its summary (may be empty).
    virtual void Warning(QWidget* parent, const QString& caption, const QString& text,
                         const QString& details) = 0;
    // A message box with the information icon and one OK button.
    virtual void Information(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with Yes and No (No the default): true for Yes.
    virtual bool Question(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The folder browser, opening at `start`: the chosen folder, or nullopt
    // when the user cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                                const QString& start) = 0;
    // Runs `dialog` modally and returns its result.
    virtual int RunModal(QDialog& dialog) = 0;
    // Pops `menu` up at `globalPos` and returns once it has closed (its
    // chosen action has been triggered by then).
    virtual void RunMenu(QMenu& menu, const QPoint& globalPos) = 0;
    // The clock that long work measures its first half second by, before a
    // progress window shows: the system's steady clock, or a test's own.
    virtual const WorkClock& Clock() const;
};

// Passes everything on to another prompter until Close: from then on no
// window opens (a question is answered No, a browser cancelled), so that a
// window that is closing shows nothing more.
class ClosablePrompter final : public Prompter {
  public:
    explicit ClosablePrompter(Prompter& inner) : inner_(inner) {}
    void Close() { closed_ = true; }

    void Critical(QWidget* parent, const QString& caption, const QString& text) override;
    void Warning(QWidget* parent, const QString& caption, const QString& text,
                 const QString& details) override;
    void Information(QWidget* parent, const QString& caption, const QString& text) override;
    bool Question(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& start) override;
    int RunModal(QDialog& dialog) override;
    void RunMenu(QMenu& menu, const QPoint& globalPos) override;
    const WorkClock& Clock() const override { return inner_.Clock(); }

  private:
    Prompter& inner_;
    bool closed_ = false;
};

// The real thing: QMessageBox, QFileDialog and QDialog::exec.
class QtPrompter final : public Prompter {
  public:
    void Critical(QWidget* parent, const QString& caption, const QString& text) override;
    void Warning(QWidget* parent, const QString& caption, const QString& text,
                 const QString& details) override;
    void Information(QWidget* parent, const QString& caption, const QString& text) override;
    bool Question(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& start) override;
    int RunModal(QDialog& dialog) override;
    void RunMenu(QMenu& menu, const QPoint& globalPos) override;
};

}  // namespace korimba::ui
