#include "ui/file_list_model.h"

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QItemSelection>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/folder_edit.h"
#include "ui/strings.h"

namespace korimba::ui {

namespace {

// The width of each column of the list in pixels, by column number
// (kColumnFile, kColumnSize, kColumnDate), for a font whose average
// character is kReferenceCharWidth pixels wide (the dialog's font at 96
// dpi); they grow and shrink with the list's font.
constexpr int kColumnWidths[] = {150, 80, 120};
constexpr int kReferenceCharWidth = 6;
// The longest Size text a column is made wide enough for: 13 digits (9 TB).
constexpr int kSizeDigits = 13;

// The width of the widest text column `column` can show in `metrics`, for
// the Size and Date columns (the File column's names are as long as they
// are): every digit the widest one, in fractions of a pixel, rounded up.
int WidestTextWidth(int column, const QFontMetricsF& metrics) {
    QString form;
    if (column == kColumnSize)
        form = QString(kSizeDigits, u'0');
    else if (column == kColumnDate)
        form = QStringLiteral("00/00/00 00:00:00");  // the Date text's form
    else
        return 0;
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        QString text = form;
        text.replace(u'0', QChar(digit));
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return static_cast<int>(std::ceil(widest));
}

Qt::Alignment AlignmentOf(ColumnAlignment alignment) {
    return (alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

}  // namespace

FileListModel::FileListModel(FileList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.Count());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.Columns().size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.Count() ||
        static_cast<std::size_t>(index.column()) >= list_.Columns().size())
        return {};
    switch (role) {
        case Qt::DisplayRole: {
            // Made for showing only: the bytes stay in the row and are what
            // the run renames. A name that is not valid UTF-8 shows a
            // replacement mark.
            const std::string text =
                list_.Text(static_cast<std::size_t>(index.row()), index.column());
            return QFile::decodeName(
                QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                AlignmentOf(list_.Columns()[static_cast<std::size_t>(index.column())].alignment));
        case Qt::ToolTipRole:
            return TakenTip(static_cast<std::size_t>(index.row()));
        default:
            return {};
    }
}

QVariant FileListModel::TakenTip(std::size_t row) const {
    if (taken_ == nullptr)
        return {};
    const std::string_view name = list_.Name(row);
    const CaptureTime* time = taken_->Find(name);
    if (time == nullptr)
        return text::Q(taken_->CouldNotRead(name) ? text::kTakenCouldNotBeReadTip
                                                  : text::kNoTakenTip);
    // As recorded, with its offset from UTC where known: "2023-05-01 10:00:00+09:00".
    QString shown = QString::fromStdString(IsoText(*time));
    shown.replace(u'T', u' ');
    return text::Q(text::kTakenTip).arg(shown);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= list_.Columns().size())
        return {};
    const ListColumn& column = list_.Columns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(column.title);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentOf(column.alignment));
        default:
            return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void FileListModel::Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

void FileListModel::AddColumns(const std::function<void()>& change) {
    // Columns are only ever added, once, before the first row.
    beginResetModel();
    change();
    endResetModel();
}

FileListView::FileListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    DrawSelection(false);
}

void FileListView::ShowSelection(const FileList& list) {
    QItemSelection selection;
    const int lastColumn = model()->columnCount() - 1;
    if (lastColumn >= 0) {
        const std::size_t count = list.Count();
        std::size_t row = 0;
        while (row < count) {
            if (!list.IsSelected(row)) {
                ++row;
                continue;
            }
            const std::size_t first = row;
            while (row < count && list.IsSelected(row))
                ++row;
            selection.select(model()->index(static_cast<int>(first), 0),
                             model()->index(static_cast<int>(row - 1), lastColumn));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FileListView::StoreSelection(FileList& list) const {
    list.SetAllSelected(false);
    const std::size_t count = list.Count();
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (row >= 0 && static_cast<std::size_t>(row) < count)
                list.SetSelected(static_cast<std::size_t>(row), true);
        }
    }
}

void FileListView::ApplyColumnWidths(const FileList& list) {
    const QFontMetrics metrics = fontMetrics();
    const QFontMetricsF exact(font());
    // The margins a cell keeps on either side of its text, and the grid line.
    const int margins =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
        (showGrid() ? 1 : 0);
    const std::size_t count = std::min(list.Columns().size(), std::size(kColumnWidths));
    for (std::size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i);
        const int scaled =
            (kColumnWidths[i] * metrics.averageCharWidth() * 2 + kReferenceCharWidth) /
            (kReferenceCharWidth * 2);
        const int widest = WidestTextWidth(column, exact);
        setColumnWidth(column, std::max(scaled, widest == 0 ? 0 : widest + margins));
    }
}

void FileListView::DrawSelection(bool shown) {
    // Hidden, a selected row takes the colours of any other row.
    QPalette colours = parentWidget() != nullptr ? parentWidget()->palette() : palette();
    if (!shown) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Highlight, colours.color(group, QPalette::Base));
            colours.setColor(group, QPalette::HighlightedText,
                             colours.color(group, QPalette::Text));
        }
    }
    setPalette(colours);
    viewport()->update();
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    TakeItemsOnly(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    TakeItemsOnly(event);
}

void FileListView::dropEvent(QDropEvent* event) {
    if (const std::optional<std::string> path = TakeDrop(event))
        emit folderDropped(*path);
}

void FileListView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    DrawSelection(true);
}

void FileListView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    DrawSelection(false);
}

}  // namespace korimba::ui
