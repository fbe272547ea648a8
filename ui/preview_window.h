// The preview window (プレビュー): beside the dialog, modeless, it shows what
// 実行 (or 番号を振り直す) would do with the selected rows as the dialog has
// them now: a line a file (its name, its new name, its fate in words with
// an icon), further members of a group indented under its first main file,
// and a summary line.
//
// It follows the dialog without being asked twice: each change of the
// dialog hands it a copy of what it needs (PreviewAsk), and the lines are
// made on a thread of its own from that copy and from the folder's snapshot,
// taken once per listing; the newest ask wins, and the table is a model over
// the preview made (no widget per line).
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/rename/preview.h"
#include "platform/folder_identity.h"

class QLabel;
class QRadioButton;
class QTableView;

namespace korimba::ui {

// What the dialog hands the preview window: a copy of its list, its selected
// flags set, the naming, and the folder the rows were listed from.
struct PreviewAsk {
    PreviewRequest request;
    std::string folder;
    std::optional<platform::FolderIdentity> listedFrom;
};

// The lines of a preview as a table: name, new name, fate.
class PreviewModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows `preview` (one reset of the model).
    void Show(std::shared_ptr<const Preview> preview);
    const Preview* preview() const { return preview_.get(); }

    // Line `line`'s name, its new name (empty where it gets none) and its
    // fate in words.
    std::string OldName(std::size_t line) const;
    std::string NewName(std::size_t line) const;
    QString Fate(std::size_t line) const;

  private:
    std::shared_ptr<const Preview> preview_;
};

// A line copied from the preview: "old<TAB>new", the names as UTF-8 where
// they are, a byte that is not UTF-8, a tab, a newline or a backslash
// written as \xNN, \t, \n or \\.
std::string CopiedLine(std::string_view oldName, std::string_view newName);

class PreviewWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewWindow(QWidget* parent);
    ~PreviewWindow() override;

    // Asks for the preview of `ask`, in the window's kind (実行 or
    // 番号を振り直す); the newest ask wins. Where `folderChanged` (the
    // folder was listed again, or changed by a run or an undo), the
    // folder's snapshot is taken afresh first.
    void Ask(PreviewAsk ask, bool folderChanged);
    PreviewKind kind() const;
    void SetKind(PreviewKind kind);

    // Runs the event loop until the newest ask is shown, or `milliseconds`
    // have passed (false).
    bool WaitUntilShown(int milliseconds = 10000);

    PreviewModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    QString summary() const;
    // Copies the selected lines (CopiedLine, one a line) to the clipboard.
    void CopySelectedLines() const;

  signals:
    // The switch between 実行 and 番号を振り直す: the dialog asks again.
    void kindChanged();
    // The window is closing: the dialog remembers where it was.
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Pending {
        std::uint64_t generation = 0;
        PreviewAsk ask;
        bool renew = false;
    };
    void Work(std::stop_token stop);
    void Show(std::uint64_t generation, std::shared_ptr<const Preview> preview, bool replaced);
    QString Summary(const Preview& preview, bool replaced) const;

    PreviewModel* model_;
    QTableView* view_;
    QLabel* summary_;
    QRadioButton* run_;
    QRadioButton* renumber_;
    std::uint64_t asked_ = 0;  // the newest ask's generation
    std::uint64_t shown_ = 0;  // the generation shown

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Pending> pending_;  // under mutex_
    std::jthread worker_;             // last: stopped and joined first
};

}  // namespace korimba::ui
