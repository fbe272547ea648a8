/*
 * Computes previews on a worker thread and shows them in a table with a summary under it. Ask puts
 * the newest request, numbered by generation, into the single slot pending_ and wakes Work, which
 * makes the preview from its snapshot of the folder and posts it back to Show on the window's
 * thread. Show passes it to PreviewModel, which works out each cell's text and icon from the
 * preview when the view asks for it. Only pending_ is shared under mutex_; a finished preview is
 * const and held by shared_ptr, so both threads may read it.
 */
#include "ui/preview_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/action_count.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/utf8.h"
#include "ui/failure_text.h"
#include "ui/strings.h"

namespace korimba::ui {
namespace {

// The order is that of the table's columns; kColumns comes last and so is their number.
enum Column { kName, kNewName, kFate, kColumns };

// What becomes of a line, as its icon tells it beside its words.
enum class Fate { Moves, Stays, Stops, Fails, PassedOver, NotReached };

// A run can have fewer rows than the preview has lines, so the range is checked before the row is
// asked for its action.
Fate FateOfRun(const RunOutcome& run, std::size_t line) {
    if (line >= run.RowCount())
        return Fate::NotReached;
    switch (run.ActionAt(line)) {
        case RowAction::Move:
            return Fate::Moves;
        case RowAction::Fail:
            return Fate::Fails;
        case RowAction::Stop:
            return Fate::Stops;
        case RowAction::Skip:
            return Fate::PassedOver;
    }
    return Fate::Fails;
}

// A failed state outranks the planned action: a row that was to Move but whose state is Failed is
// shown as failing. Conflict has returned by the time the switch is reached and is listed there
// only to name each action.
Fate FateOfRenumbering(const ResequenceRow& row) {
    if (row.state == ResequenceState::Failed || row.action == ResequenceAction::Conflict)
        return Fate::Fails;
    switch (row.action) {
        case ResequenceAction::Stay:
            return Fate::Stays;
        case ResequenceAction::Skip:
            return Fate::PassedOver;
        case ResequenceAction::Move:
        case ResequenceAction::ViaTemporary:
        case ResequenceAction::Conflict:
            break;
    }
    return Fate::Moves;
}

Fate FateOf(const Preview& preview, std::size_t line) {
    return preview.kind() == PreviewKind::Run ? FateOfRun(preview.run(), line)
                                              : FateOfRenumbering(preview.renumbering().rows[line]);
}

// Lines passed over and lines not reached share an icon; the words in the same cell tell them
// apart.
QIcon IconOf(Fate fate) {
    QStyle* style = QApplication::style();
    switch (fate) {
        case Fate::Moves:
            return style->standardIcon(QStyle::SP_ArrowRight);
        case Fate::Stays:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case Fate::Stops:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case Fate::Fails:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case Fate::PassedOver:
        case Fate::NotReached:
            return style->standardIcon(QStyle::SP_DialogCancelButton);
    }
    return {};
}

// Why a line passed over is: a system file, or the run's reason.
QString PassedOver(int error) {
    return text::Q(text::kFatePassedOver)
        .arg(error == kSystemFileSkipped ? text::Q(text::kFateSystemFile) : ReasonText(error));
}

}  // namespace

// The table is flat: a valid parent is a cell, and cells have no children.
int PreviewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !preview_)
        return 0;
    return static_cast<int>(preview_->size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Like NewName and Fate, needs a preview to be set and `line` to be below its size; data() and
// CopySelectedLines check for the preview first.
std::string PreviewModel::OldName(std::size_t line) const {
    return std::string(preview_->NameAt(line));
}

std::string PreviewModel::NewName(std::size_t line) const {
    if (preview_->kind() == PreviewKind::Renumber)
        return preview_->renumbering().rows.NewNameAt(line);
    if (line >= preview_->run().RowCount())
        return {};
    return preview_->run().RowAt(line).newName;
}

QString PreviewModel::Fate(std::size_t line) const {
    const Preview& p = *preview_;
    const bool run = p.kind() == PreviewKind::Run;
    // The reason of a line that fails or is passed over, and what holds its
    // new name where that is why.
    const int error = !run                        ? p.renumbering().rows[line].error
                      : line < p.run().RowCount() ? p.run().ErrorAt(line)
                                                  : 0;
    switch (FateOf(p, line)) {
        case Fate::Moves:
            return text::Q(run || p.renumbering().rows.ActionAt(line) !=
                                       ResequenceAction::ViaTemporary
                               ? text::kFateMoves
                               : text::kFateViaTemporary);
        case Fate::Stays:
            return text::Q(text::kFateStays);
        case Fate::Stops:
            return text::Q(text::kFateStops);
        case Fate::NotReached:
            return text::Q(text::kFateNotReached);
        case Fate::PassedOver:
            return PassedOver(error);
        case Fate::Fails:
            // Only failures go on below, where the general reason gives way to a more telling one
            // if the new name is already held.
            break;
    }
    QString why = ReasonText(error);
    // A run's text names the new name itself as the folder in the way, while a renumbering names
    // what its row recorded in heldBy.
    if (run && error == kFolderHoldsName) {
        why = text::Q(text::kConflictHeldByFolder).arg(Shown(NewName(line)));
    } else if (!run && p.renumbering().rows.ActionAt(line) == ResequenceAction::Conflict &&
               (error == EEXIST || error == EISDIR)) {
        why = text::Q(error == EEXIST ? text::kConflictHeldByFile : text::kConflictHeldByFolder)
                  .arg(Shown(p.renumbering().rows[line].heldBy));
    }
    return text::Q(text::kFateFails).arg(why);
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!preview_ || !index.isValid())
        return {};
    const auto line = static_cast<std::size_t>(index.row());
    // The tooltip repeats the cell's text, which helps where a column is too narrow for it, but
    // leaves out the indent of a group's further members.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case kName:
                // A further member of a group under its first main file.
                return (preview_->MemberAt(line) && role == Qt::DisplayRole ? QStringLiteral("    ")
                                                                            : QString()) +
                       Shown(OldName(line));
            case kNewName:
                return Shown(NewName(line));
            case kFate:
                return Fate(line);
        }
    }
    if (role == Qt::DecorationRole && index.column() == kFate)
        return IconOf(FateOf(*preview_, line));
    return {};
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kName:
            return text::Q(text::kPreviewColumnName);
        case kNewName:
            return text::Q(text::kPreviewColumnNewName);
        case kFate:
            return text::Q(text::kPreviewColumnFate);
    }
    return {};
}

// The swap has to happen between the two calls: views drop their indexes and selection on a reset,
// and would otherwise hold rows the new preview may not have.
void PreviewModel::Show(std::shared_ptr<const Preview> preview) {
    beginResetModel();
    preview_ = std::move(preview);
    endResetModel();
}

std::string CopiedLine(std::string_view oldName, std::string_view newName) {
    std::string line;
    const auto append = [&](std::string_view name) {
        // Each pass moves on by the decoded length, or by one byte where nothing was decoded, so
        // the loop ends on malformed names too.
        for (std::size_t i = 0; i < name.size();) {
            std::uint32_t cp = 0;
            if (const std::size_t length = platform::DecodeUtf8(name, i, cp); length > 0) {
                line.append(name.substr(i, length));
                i += length;
                continue;
            }
            // Unsigned, since a plain char may be negative: 0xFF would then fail the test for 0x80
            // and above, and would not print as two hex digits.
            const auto byte = static_cast<unsigned char>(name[i++]);
            if (byte == '\t') {
                line += "\\t";
            } else if (byte == '\n') {
                line += "\\n";
            } else if (byte == '\\') {
                line += "\\\\";
            } else if (byte >= 0x80 || byte < 0x20 || byte == 0x7f) {
                // Room for the backslash, the x, two hex digits and the closing null; the byte
                // 0xFF gives \xFF.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                line += hex;
            } else {
                line += static_cast<char>(byte);
            }
        }
    };
    append(oldName);
    line += '\t';
    append(newName);
    return line;
}

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new PreviewModel(this)),
      view_(new QTableView(this)),
      summary_(new QLabel(this)),
      run_(new QRadioButton(text::Q(text::kExecute), this)),
      renumber_(new QRadioButton(text::Q(text::kMenuRenumber), this)) {
    setWindowTitle(text::Q(text::kMenuPreview));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    // Fixed heights taken from the font spare the view from measuring rows by their contents,
    // which counts in a long list.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->setAccessibleName(text::Q(text::kMenuPreview));
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(kName, 220);
    view_->setColumnWidth(kNewName, 220);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Checked before the signal is connected, so building the window emits no kindChanged.
    run_->setChecked(true);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(run_);
    kinds->addWidget(renumber_);
    kinds->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(view_, 1);
    layout->addWidget(summary_);
    resize(780, 440);

    // Radio buttons with one parent exclude each other, so a switch toggles both; listening to one
    // of them gives one kindChanged a switch.
    connect(run_, &QRadioButton::toggled, this, [this] { emit kindChanged(); });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &PreviewWindow::CopySelectedLines);

    // Started last, when the members that Work uses are ready.
    worker_ = std::jthread([this](std::stop_token stop) { Work(std::move(stop)); });
}

// Returns without joining; that happens as worker_ is destroyed, ahead of the mutex, the condition
// and the slot it uses. A preview in the making is finished first, so destruction can take that
// long.
PreviewWindow::~PreviewWindow() {
    worker_.request_stop();
    wake_.notify_all();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // Emitted before the base class handles the event, while the window is still open and its
    // place can be read.
    emit closing();
    QWidget::closeEvent(event);
}

PreviewKind PreviewWindow::kind() const {
    return renumber_->isChecked() ? PreviewKind::Renumber : PreviewKind::Run;
}

// Setting the kind already chosen toggles nothing, so kindChanged comes only with a real change.
void PreviewWindow::SetKind(PreviewKind kind) {
    (kind == PreviewKind::Run ? run_ : renumber_)->setChecked(true);
}

void PreviewWindow::Ask(PreviewAsk ask, bool folderChanged) {
    // The radio buttons decide the kind, whatever the caller put into the request.
    ask.request.kind = kind();
    {
        const std::lock_guard lock(mutex_);
        // An ask that replaces a waiting one inherits its wish for a fresh snapshot. If ask 4 came
        // with folderChanged and ask 5 without it overwrites 4 in the slot, 5 is still made with
        // renew true; otherwise the folder's change would be lost.
        const bool renew = folderChanged || (pending_ && pending_->renew);
        pending_ = Pending{++asked_, std::move(ask), renew};
    }
    wake_.notify_one();
}

void PreviewWindow::Work(std::stop_token stop) {
    // Owned by this thread: the folder's snapshot, taken once per listing.
    std::optional<FolderSnapshot> snapshot;
    std::string snapshotFolder;
    bool writable = false;
    std::shared_ptr<const Preview> last;  // what the next may take over
    for (;;) {
        Pending job;
        {
            std::unique_lock lock(mutex_);
            // False only where a stop was asked for and the slot is empty; an ask still waiting at
            // that moment is taken and made before the thread ends.
            if (!wake_.wait(lock, stop, [&] { return pending_.has_value(); }))
                return;  // stopped
            // Taken out and the slot emptied under the lock, which is then released, so Ask does
            // not wait while a preview is made.
            job = std::move(*pending_);
            pending_.reset();
        }
        // Assumed until shown otherwise: it turns false only if the folder opens and its identity
        // can be read and equals the one the rows were listed from.
        bool replaced = true;
        const platform::Result<platform::Directory> dir = platform::Directory::Open(job.ask.folder);
        if (dir) {
            const platform::Result<platform::FolderIdentity> identity = platform::IdentityOf(*dir);
            replaced = !job.ask.listedFrom || !identity || *identity != *job.ask.listedFrom;
            // Changes of selection or naming alone reuse the snapshot, so typing in the dialog
            // does not read the folder again each time.
            if (job.renew || !snapshot || snapshotFolder != job.ask.folder) {
                snapshot = FolderSnapshot::Take(*dir);
                snapshotFolder = job.ask.folder;
                writable = dir->IsWritable();
                // As a run finds a move cut off half way: finished, or both
                // its names passed over.
                MarkInterruptedMove(*snapshot, LookAtInterruptedMove(*dir));
            }
        }
        // No folder could be opened so far: the preview is made against an empty snapshot, with
        // writable still false.
        if (!snapshot)
            snapshot.emplace();
        std::shared_ptr<const Preview> made =
            Preview::Make(std::move(job.ask.request), *snapshot, writable, last.get());
        // Replaced only after Make has returned, as Make is given a bare pointer to the previous
        // preview.
        last = made;
        // Shown on the window's thread; dropped where the window is gone.
        QMetaObject::invokeMethod(
            this,
            [this, generation = job.generation, made = std::move(made), replaced]() mutable {
                Show(generation, std::move(made), replaced);
            },
            Qt::QueuedConnection);
    }
}

void PreviewWindow::Show(std::uint64_t generation, std::shared_ptr<const Preview> preview,
                         bool replaced) {
    // Generations may skip numbers, since an overwritten ask is never made, so they are compared
    // by order and not expected to follow one another.
    if (generation < shown_)
        return;  // a newer one is shown already
    shown_ = generation;
    // The summary reads the preview before the next line moves it into the model.
    summary_->setText(Summary(*preview, replaced));
    model_->Show(std::move(preview));
}

QString PreviewWindow::Summary(const Preview& preview, bool replaced) const {
    QString summary;
    if (preview.kind() == PreviewKind::Run) {
        const RunOutcome& run = preview.run();
        const RunTally tally = run.Tally();
        summary = text::N(text::kPreviewSummary, preview.size())
                      .arg(tally.files)
                      .arg(run.Count(RowAction::Fail)) +
                  text::GroupsLine(tally.groups);
        if (run.stop)
            summary += u'\n' + text::Q(text::kPreviewStopsAt).arg(Shown(preview.NameAt(*run.stop)));
    } else {
        const ResequenceOutcome& plan = preview.renumbering();
        const std::size_t via = plan.Count(ResequenceAction::ViaTemporary);
        // The first number counts all files that get a new name, those going by a temporary name
        // included: 3 direct moves and 2 by way of one show as 5, then 2.
        summary = text::N(text::kPreviewRenumberSummary, preview.size())
                      .arg(plan.Count(ResequenceAction::Move) + via)
                      .arg(via)
                      .arg(plan.Count(ResequenceAction::Stay))
                      .arg(plan.Count(ResequenceAction::Conflict)) +
                  text::GroupsLine(plan.Tally().groups);
    }
    if (replaced)
        summary += u'\n' + text::Q(text::kPreviewFolderReplaced);
    return summary;
}

QString PreviewWindow::summary() const {
    return summary_->text();
}

bool PreviewWindow::WaitUntilShown(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Show arrives as a queued call on this very thread, so events must be processed here or
    // shown_ would not advance. With nothing asked for yet, both are 0 and the answer is true at
    // once.
    while (shown_ < asked_) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void PreviewWindow::CopySelectedLines() const {
    if (model_->preview() == nullptr)
        return;
    // In the order of the lines, whatever the order they were selected in.
    QModelIndexList selected = view_->selectionModel()->selectedRows();
    // Model indexes compare by row first, and selectedRows gives one index a row, so this sorts by
    // line.
    std::sort(selected.begin(), selected.end());
    std::string lines;
    for (const QModelIndex& index : selected) {
        const auto line = static_cast<std::size_t>(index.row());
        lines += CopiedLine(model_->OldName(line), model_->NewName(line));
        lines += '\n';
    }
    QApplication::clipboard()->setText(
        QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size())));
}

}  // namespace korimba::ui
