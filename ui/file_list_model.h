// The file list on screen: a table model over the core's FileList and the
// view that shows it. The model answers from the core's rows; no row has a
// widget or a copy of its own, so a folder of 100,000 files opens at once.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <string>

#include "core/folder/capture_time.h"
#include "core/folder/file_list.h"

namespace korimba::ui {

class FileListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    FileListModel(FileList& list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Runs `change`, which may rebuild or reorder the rows, as a reset of the
    // model: views forget their rows before it and ask afresh after it.
    void Reset(const std::function<void()>& change);
    // Runs `change`, which adds the list's columns.
    void AddColumns(const std::function<void()>& change);

    const FileList& list() const { return list_; }

    // While the list is in capture-time order: the times it was ordered by,
    // which each row's tooltip then shows (nullptr: no tooltips). They must
    // live until replaced.
    void SetCaptureTimes(const CaptureTimes* taken) { taken_ = taken; }

  private:
    // The tooltip of `row` in capture-time order: its time, or that it has none.
    QVariant TakenTip(std::size_t row) const;

    FileList& list_;
    const CaptureTimes* taken_ = nullptr;
};

// The report view: several rows selectable, whole rows, no grid, header
// clicks reported but no sort mark, rows of one fixed height. The selection
// is drawn only while the list has the keyboard focus. Like the folder
// field, it takes a drag of files and reports the first local path of a
// drop.
class FileListView final : public QTableView {
    Q_OBJECT
  public:
    explicit FileListView(QWidget* parent);

    // Copies the selected flags of the list's rows into the view's selection.
    void ShowSelection(const FileList& list);
    // Copies the view's selection into the rows' selected flags.
    void StoreSelection(FileList& list) const;
    // Gives each of the list's columns (File, Size, Date) its width.
    void ApplyColumnWidths(const FileList& list);

  signals:
    // A drop whose first item is a local path; whether that is a folder is
    // for the receiver to find out.
    void folderDropped(const std::string& path);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Shows or hides the selection by the colours it is drawn in.
    void DrawSelection(bool shown);
};

}  // namespace korimba::ui
