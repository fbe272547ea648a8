// What the dialog tests share: a folder with files, a korimba.ini of the
// test's own, and a prompter that answers instead of the user.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/undo/undo.h"
#include "core/undo/undo_record.h"
#include "platform/directory.h"
#include "settings/rename_settings.h"
#include "tests/support/temp_dir.h"
#include "ui/long_work.h"
#include "ui/prompter.h"
#include "ui/rename_dlg.h"

namespace korimba::testing {

// A clock for long work that moves only when told to, from any thread.
class FakeClock final : public ui::WorkClock {
  public:
    std::chrono::milliseconds Now() const override {
        return std::chrono::milliseconds(now_.load());
    }
    void Advance(std::chrono::milliseconds by) { now_.fetch_add(by.count()); }

  private:
    std::atomic<std::int64_t> now_{0};
};

// Records every message box and answers the folder browser from a queue.
class RecordingPrompter final : public ui::Prompter {
  public:
    struct Message {
        enum Kind { Critical, Warning, Information, Question } kind;
        QString caption;
        QString text;
        QString details;
    };
    struct Browse {
        QString title;
        QString start;
    };

    void Critical(QWidget*, const QString& caption, const QString& text) override {
        Shown({Message::Critical, caption, text, {}});
    }
    void Warning(QWidget*, const QString& caption, const QString& text,
                 const QString& details) override {
        Shown({Message::Warning, caption, text, details});
    }
    void Information(QWidget*, const QString& caption, const QString& text) override {
        Shown({Message::Information, caption, text, {}});
    }
    // A box is up: what happens while it is (a signal, say).
    std::function<void()> onMessage;
    bool Question(QWidget*, const QString& caption, const QString& text) override {
        questions.push_back({Message::Question, caption, text, {}});
        if (questionAnswers.empty())
            return true;
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    // Long work measures its half second by `clock`, which moves only when a
    // test moves it.
    const ui::WorkClock& Clock() const override { return clock; }
    std::optional<QString> ChooseFolder(QWidget*, const QString& title,
                                        const QString& start) override {
        browses.push_back({title, start});
        if (folderAnswers.empty())
            return std::nullopt;
        const QString answer = folderAnswers.front();
        folderAnswers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
    int RunModal(QDialog& dialog) override {
        modalTitles.push_back(dialog.windowTitle());
        if (onModal)
            onModal(dialog);
        return QDialog::Accepted;
    }

    std::vector<Message> messages;
    std::vector<Browse> browses;

  private:
    void Shown(Message message) {
        messages.push_back(std::move(message));
        if (onMessage)
            onMessage();
    }

  public:
    void RunMenu(QMenu& menu, const QPoint&) override {
        ++menusShown;
        if (onMenu)
            onMenu(menu);
    }

    std::deque<QString> folderAnswers;  // a null QString cancels
    std::vector<Message> questions;
    std::deque<bool> questionAnswers;  // none left: Yes
    FakeClock clock;
    int menusShown = 0;
    std::function<void(QMenu&)> onMenu;
    std::vector<QString> modalTitles;
    std::function<void(QDialog&)> onModal;
};

class DialogTest : public ::testing::Test {
  protected:
    // Writes korimba.ini for the dialog; the folder defaults to the test's
    // folder of files.
    void WriteIni(const std::string& addedName = "", int digits = 4, bool ascending = true,
                  std::optional<std::string> folder = std::nullopt) {
        CRenameSettings settings;
        settings.executeFolder = folder.value_or(files.path());
        settings.addFileName = addedName;
        settings.dataLength = digits;
        settings.sort = ascending ? 1004 : 1005;
        ASSERT_TRUE(settings.Save(IniPath()));
    }

    std::string IniPath() const { return config / "korimba.ini"; }

    CRenameSettings SavedSettings() const {
        CRenameSettings settings;
        settings.Load(IniPath());
        return settings;
    }

    std::unique_ptr<ui::CRenameDlg> Open() {
        return std::make_unique<ui::CRenameDlg>(IniPath(), &prompter);
    }

    TempDir files;
    TempDir config;
    RecordingPrompter prompter;
};

// Suites, one ctest test each.
using DialogOpenTest = DialogTest;
using DialogLayoutTest = DialogTest;
using DialogSortTest = DialogTest;
using DialogSelectTest = DialogTest;
using DialogDigitsTest = DialogTest;
using DialogKeysTest = DialogTest;
using DialogCloseTest = DialogTest;
using DialogRunTest = DialogTest;
using FolderFieldTest = DialogTest;
using FolderDropTest = DialogTest;
using FolderBrowseTest = DialogTest;
using WindowMenuTest = DialogTest;

// The run undo would take now in `folder`.
inline std::optional<RecordedRun> RunToUndoIn(const std::string& folder) {
    return RunToUndo(platform::Directory::Open(folder).value());
}

// The moves recorded for the run undo would take now in `folder`, in the
// order they were made; empty where there is no such run.
inline std::vector<RecordedMove> RecordedMovesIn(const std::string& folder) {
    std::vector<RecordedMove> moves;
    const std::optional<RecordedRun> run = RunToUndoIn(folder);
    if (!run)
        return moves;
    platform::Result<RecordFile> file = RecordFile::Open(run->recordPath);
    if (!file)
        return moves;
    EXPECT_TRUE(RecordView(*file)
                    .ForEachLastFirst([&](const RecordedMove& move) {
                        moves.insert(moves.begin(), move);
                        return true;
                    })
                    .ok());
    return moves;
}

}  // namespace korimba::testing
