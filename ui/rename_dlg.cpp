#include "ui/rename_dlg.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "core/undo/undo.h"
#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "ui/about_dlg.h"
#include "ui/app_icon.h"
#include "ui/box_text.h"
#include "ui/control_ids.h"
#include "ui/dialog_font.h"
#include "ui/digits_spin_box.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/folder_edit.h"
#include "ui/long_work.h"
#include "ui/preview_window.h"
#include "ui/strings.h"

namespace korimba::ui {

int sortDirection = 0;

namespace {

// Dialog template 102, in dialog units.
constexpr int kDialogWidth = 319;
constexpr int kDialogHeight = 223;
constexpr int kStatic = -1;

// What a control of the template is.
enum class ControlKind {
    Label,
    Placeholder,  // hidden and disabled: only its rectangle is used
    Button,
    FileList,
    Edit,
    Digits,
    DigitsArrows,  // part of the digits widget, under an identifier of their own
    Group,
    Radio,
};

// What a control's row adds to its kind.
enum ControlStyle : unsigned {
    kPlain = 0,
    kDefaultButton = 1u << 0,  // pressed by Enter when no push button has the focus
    kNoTabStop = 1u << 1,      // reached by a click, not by Tab
};

// One control of the template: identifier, kind, text and rectangle (dialog
// units).
struct TemplateControl {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    unsigned style = kPlain;
    const char* tip = nullptr;  // the full words, where a translation may shorten them
};

// Dialog template 102. Its order is the order of the dialog's children and,
// over the tab stops, the tab order.
constexpr TemplateControl kMainTemplate[] = {
    {kStatic, ControlKind::Label, text::kCurrentFolder, 7, 7, 50, 8},
    {IDC_FOLDER_PLACEHOLDER, ControlKind::Placeholder, "", 7, 17, 177, 12},
    {IDC_BROWSE, ControlKind::Button, text::kBrowse, 187, 17, 30, 11, kPlain, text::kBrowseTip},
    {kStatic, ControlKind::Label, text::kFileListLabel, 7, 33, 48, 8},
    {IDC_FILE_LIST, ControlKind::FileList, "", 7, 43, 212, 173},
    {kStatic, ControlKind::Label, text::kAddedNameLabel, 223, 7, 48, 8},
    {IDC_ADD_NAME, ControlKind::Edit, "", 223, 17, 89, 12},
    {kStatic, ControlKind::Label, text::kDigitsLabel, 224, 33, 18, 8},
    {IDC_DIGITS, ControlKind::Digits, "", 224, 43, 22, 12},
    {IDC_DIGITS_SPIN, ControlKind::DigitsArrows, "", 246, 43, 9, 12},
    {kStatic, ControlKind::Group, text::kSortDirection, 224, 61, 88, 25},
    // Only the first of the pair is a tab stop.
    {IDC_ASCENDING, ControlKind::Radio, text::kAscending, 233, 73, 30, 10, kPlain,
     text::kAscendingTip},
    {IDC_DESCENDING, ControlKind::Radio, text::kDescending, 272, 73, 30, 10, kNoTabStop,
     text::kDescendingTip},
    {IDOK, ControlKind::Button, text::kExecute, 224, 202, 43, 14, kDefaultButton},
    {IDCANCEL, ControlKind::Button, text::kExit, 269, 202, 43, 14},
    {IDC_SELECT_ALL, ControlKind::Button, text::kSelectAll, 224, 92, 43, 14, kPlain,
     text::kSelectAllTip},
    {IDC_DESELECT_ALL, ControlKind::Button, text::kDeselectAll, 269, 91, 43, 14, kPlain,
     text::kDeselectAllTip},
};

// The widget of one template row, placed and set up, a child of `dialog`.
// DigitsArrows have no widget of their own: nullptr.
QWidget* MakeControl(const TemplateControl& row, const DialogUnits& du, QWidget* dialog) {
    const QRect rect = du.Rect(row.x, row.y, row.width, row.height);
    switch (row.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text::Q(row.text), dialog);
            label->setTextFormat(Qt::PlainText);
            // A label is never narrower than its text: the Japanese glyphs
            // are wider than the dialog units allow for, and a cut-off label
            // reads wrong. Every label has free space to its right.
            label->setGeometry(rect.x(), rect.y(),
                               std::max(rect.width(), label->sizeHint().width()), rect.height());
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::Placeholder: {
            auto* placeholder = new QLineEdit(dialog);
            placeholder->setGeometry(rect);
            placeholder->setEnabled(false);
            placeholder->setAcceptDrops(false);
            placeholder->hide();
            return placeholder;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(text::Q(row.text), dialog);
            button->setGeometry(rect);
            button->setAutoDefault(true);
            button->setDefault((row.style & kDefaultButton) != 0);
            return button;
        }
        case ControlKind::FileList: {
            auto* list = new FileListView(dialog);
            list->setGeometry(rect);
            return list;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(dialog);
            edit->setGeometry(rect);
            edit->setAcceptDrops(false);
            return edit;
        }
        case ControlKind::Digits: {
            // The edit and its arrows are one widget; the arrows sit inside
            // the edit's width, at its right edge.
            auto* digits = new DigitsSpinBox(dialog);
            digits->setGeometry(rect);
            digits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            digits->setWrapping(true);
            digits->setGroupSeparatorShown(false);
            digits->setAcceptDrops(false);
            digits->edit()->setAcceptDrops(false);
            return digits;
        }
        case ControlKind::Group: {
            auto* group = new QGroupBox(text::Q(row.text), dialog);
            group->setGeometry(rect);
            return group;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(text::Q(row.text), dialog);
            // Like a label, a radio button widens to its text, into the free
            // space to its right in its group.
            radio->setGeometry(rect.x(), rect.y(),
                               std::max(rect.width(), radio->sizeHint().width()), rect.height());
            if ((row.style & kNoTabStop) != 0)
                radio->setFocusPolicy(Qt::ClickFocus);
            return radio;
        }
        case ControlKind::DigitsArrows:
            break;
    }
    return nullptr;
}

// Where a window of `size` goes beside the window at `frame`: to its right,
// else as far right as `screen` leaves room for, never past its top left.
QPoint BesideOnScreen(const QRect& frame, const QSize& size, const QScreen* screen) {
    QPoint at = frame.topRight() + QPoint(8, 0);
    if (screen == nullptr)
        return at;
    const QRect room = screen->availableGeometry();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - size.height())));
    return at;
}

// Whether the window system places every window itself (Wayland): a
// window's place is then neither asked for nor remembered.
bool PlacedBySystem() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// True where `path` names a folder (a link is judged by what it points to).
bool IsFolder(const std::string& path) {
    if (path.empty())
        return false;
    const platform::Result<platform::PathStatus> status = platform::StatusOfPath(path);
    return status && status->type == platform::PathStatus::Type::Directory;
}

}  // namespace

CRenameDlg::CRenameDlg(std::string iniPath, Prompter* prompter, QWidget* parent)
    : CRenameDlg(DialogStart{{std::move(iniPath), {}}, {}, {}}, prompter, parent) {}

CRenameDlg::CRenameDlg(DialogStart start, Prompter* prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), start_(std::move(start)) {
    if (prompter_ == nullptr) {
        ownPrompter_ = std::make_unique<QtPrompter>();
        prompter_ = ownPrompter_.get();
    }
    boxes_ = std::make_unique<ClosablePrompter>(*prompter_);
    prompter_ = boxes_.get();
    if (start_.constructing)
        start_.constructing(*this);
    model_ = std::make_unique<FileListModel>(list_, nullptr);
    work_ = std::make_unique<LongWork>(*this, prompter_->Clock());
    CreateControls();
    ConnectHandlers();
    SetTabOrderAndShortcuts();
    OnInitDialog();
}

CRenameDlg::~CRenameDlg() {
    // The view must not ask the model for rows once the list has gone.
    if (listView_ != nullptr)
        listView_->setModel(nullptr);
}

template <typename Widget>
Widget* CRenameDlg::AddControl(int id, Widget* widget) {
    widget->setProperty("korimbaControlId", id);
    controls_.emplace_back(id, widget);
    return widget;
}

void CRenameDlg::CreateControls() {
    setWindowTitle(text::Q(text::kMainCaption));
    // A title, the window menu and a close button; no minimize or maximize
    // button (X11: the window's Motif hints ask window managers for none).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    const DialogUnits du{QFontMetrics(font())};
    setFixedSize(du.Size(kDialogWidth, kDialogHeight));
    setSizeGripEnabled(false);

    for (const TemplateControl& row : kMainTemplate) {
        if (row.kind == ControlKind::DigitsArrows)
            controls_.emplace_back(row.id, controls_.back().second);  // the digits widget
        else
            AddControl(row.id, MakeControl(row, du, this));
        if (row.tip != nullptr)
            controls_.back().second->setToolTip(text::Q(row.tip));
    }
    placeholder_ = TemplateControlOf<QLineEdit>(IDC_FOLDER_PLACEHOLDER);
    browse_ = TemplateControlOf<QPushButton>(IDC_BROWSE);
    listView_ = TemplateControlOf<FileListView>(IDC_FILE_LIST);
    addName_ = TemplateControlOf<QLineEdit>(IDC_ADD_NAME);
    digits_ = TemplateControlOf<DigitsSpinBox>(IDC_DIGITS);
    ascending_ = TemplateControlOf<QRadioButton>(IDC_ASCENDING);
    descending_ = TemplateControlOf<QRadioButton>(IDC_DESCENDING);
    execute_ = TemplateControlOf<QPushButton>(IDOK);
    exit_ = TemplateControlOf<QPushButton>(IDCANCEL);
    selectAll_ = TemplateControlOf<QPushButton>(IDC_SELECT_ALL);
    deselectAll_ = TemplateControlOf<QPushButton>(IDC_DESELECT_ALL);

    listView_->setModel(model_.get());
}

template <typename Widget>
Widget* CRenameDlg::TemplateControlOf(int id) const {
    auto* widget = qobject_cast<Widget*>(GetDlgItem(id));
    Q_ASSERT(widget != nullptr);
    return widget;
}

void CRenameDlg::ConnectHandlers() {
    connect(browse_, &QPushButton::clicked, this, &CRenameDlg::OnClickBrowse);
    connect(listView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CRenameDlg::OnColumnClickFileList);
    // A right click on the headers: the further orders.
    QHeaderView* header = listView_->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& at) { ShowOrderMenu(header->mapToGlobal(at)); });
    connect(digits_->edit(), &QLineEdit::textChanged, this, &CRenameDlg::OnChangeDigits);
    connect(ascending_, &QRadioButton::clicked, this, &CRenameDlg::OnClickAscending);
    connect(descending_, &QRadioButton::clicked, this, &CRenameDlg::OnClickDescending);
    // Arrow keys move the check within the pair without a click.
    connect(ascending_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnClickAscending();
    });
    connect(descending_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OnClickDescending();
    });
    connect(execute_, &QPushButton::clicked, this, &CRenameDlg::RenumberSelectedFiles);
    connect(exit_, &QPushButton::clicked, this, &CRenameDlg::SaveAndClose);
    connect(selectAll_, &QPushButton::clicked, this, &CRenameDlg::OnClickSelectAll);
    connect(deselectAll_, &QPushButton::clicked, this, &CRenameDlg::OnClickDeselectAll);
    // The folder field comes later, with CreateFolderField, which connects it.
}

void CRenameDlg::SetTabOrderAndShortcuts() {
    // Tab order is template order over the tab stops.
    QWidget* const tabStops[] = {browse_,  listView_, addName_,   digits_,     ascending_,
                                 execute_, exit_,     selectAll_, deselectAll_};
    for (std::size_t i = 1; i < std::size(tabStops); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);

    // The window manager owns the title bar's menu; the dialog offers its
    // own on Alt+Space and on a right click on its free area. F1 opens the
    // About box.
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { ShowWindowMenu(mapToGlobal(QPoint(0, 0))); });
    auto* previewKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(previewKey, &QShortcut::activated, this, &CRenameDlg::OnMenuPreview);
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, &CRenameDlg::ShowAboutBox);
    // Ctrl+Z is 元に戻す where the menu offers it; in a text field it stays
    // the field's own undo (the field takes the key before the dialog).
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] {
        if (UndoOffered())
            OnUndoLastRun();
    });
}

bool CRenameDlg::UndoOffered() const {
    // Only the first lines of the folder's history are looked at, without
    // its lock: the folder is not read, nor a whole record, to open a menu.
    return MayHaveRunToUndo(settings_.executeFolder);
}

void CRenameDlg::OnInitDialog() {
    setWindowIcon(AppIcon());

    settings_.Load(start_.settings.path);
    preferences_.Load(start_.settings);
    TakeStartFolder();

    // Full-row selection and the rest of the list's style are the view's own
    // (FileListView).
    digits_->setRange(1, 10);

    ascending_->setChecked(settings_.sort == IDC_ASCENDING);
    descending_->setChecked(settings_.sort == IDC_DESCENDING);
    sortDirection = settings_.sort;

    loadedAddedName_ = settings_.addFileName;
    loadedAddedNameText_ = Shown(settings_.addFileName);
    addName_->setText(loadedAddedNameText_);

    digits_->setValue(static_cast<std::int16_t>(settings_.dataLength & 0xFFFF));

    CreateFolderField();
    InsertListColumns();
    RefreshFileList();
    NameControlsForScreenReaders();
    PostStartWarning();

    browse_->setFocus(Qt::OtherFocusReason);
}

void CRenameDlg::NameControlsForScreenReaders() {
    const std::pair<const char*, QWidget*> labelled[] = {
        {text::kCurrentFolder, folderField_},
        {text::kFileListLabel, listView_},
        {text::kAddedNameLabel, addName_},
        {text::kDigitsLabel, digits_},
    };
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        for (const auto& [caption, control] : labelled) {
            if (label->text() != text::Q(caption))
                continue;
            label->setBuddy(control);
            // Said without the label's closing colon.
            QString name = label->text();
            if (name.endsWith(u'：') || name.endsWith(u':'))
                name.chop(1);
            control->setAccessibleName(name);
        }
    }
    digits_->edit()->setAccessibleName(digits_->accessibleName());
    for (QRadioButton* radio : {ascending_, descending_})
        radio->setAccessibleDescription(text::Q(text::kSortDirection));
}

void CRenameDlg::TakeStartFolder() {
    if (start_.folder.empty())
        return;
    const platform::Result<platform::PathStatus> status = platform::StatusOfPath(start_.folder);
    const bool exists = status.ok();
    const int error = platform::ErrnoOf(status);
    if (exists && status->type == platform::PathStatus::Type::Directory) {
        settings_.executeFolder = start_.folder;
        return;
    }
    // ENOTDIR: a file stands where a folder on the way should.
    const QString pattern = exists                                ? text::Q(text::kStartNotAFolder)
                            : error == ENOENT || error == ENOTDIR ? text::Q(text::kStartMissing)
                                                                  : text::Q(text::kStartUnusable);
    // A long path is cut in its middle, keeping the folder's own name.
    const QString folder = NameForLine(pattern, Shown(start_.folder), Qt::ElideMiddle);
    const QString why = pattern.contains(QStringLiteral("%2"))
                            ? pattern.arg(folder, ReasonText(error))
                            : pattern.arg(folder);
    startWarning_ = why + u'\n' + text::Q(text::kStartSavedFolder);
}

void CRenameDlg::PostStartWarning() {
    if (startWarning_.isEmpty())
        return;
    // Shown over the dialog once it is up (the listing before it may run
    // the event loop, so the box is queued only after it).
    QMetaObject::invokeMethod(
        this,
        [this, message = std::exchange(startWarning_, QString())] {
            if (!closing_)
                prompter_->Warning(this, ApplicationTitle(), message, {});
        },
        Qt::QueuedConnection);
}

QWidget* CRenameDlg::GetDlgItem(int id) const {
    for (const auto& [controlId, widget] : controls_) {
        if (controlId == id)
            return widget;
    }
    return nullptr;
}

int CRenameDlg::GetDlgItemInt(int id) const {
    if (const auto* spin = qobject_cast<const DigitsSpinBox*>(GetDlgItem(id)))
        return spin->TextValue();
    if (const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(id)))
        return ReadInt(edit->text()).value_or(0);
    return 0;
}

QString CRenameDlg::ApplicationTitle() {
    const QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void CRenameDlg::InsertListColumns() {
    model_->AddColumns([this] { korimba::InsertListColumns(list_); });
    listView_->ApplyColumnWidths(list_);
}

void CRenameDlg::RefreshFileList() {
    ListWorkingFolder();
}

void CRenameDlg::ChangeList(const std::function<void()>& change) {
    const std::size_t rowsBefore = list_.Count();
    const int scroll = listView_->verticalScrollBar()->value();
    listView_->StoreSelection(list_);
    model_->Reset(change);
    listView_->ShowSelection(list_);
    if (list_.Count() == rowsBefore)
        listView_->verticalScrollBar()->setValue(scroll);
}

void CRenameDlg::OnColumnClickFileList(int column) {
    ChangeList([this, column] {
        ForgetCaptureTimes();
        SortByColumn(list_, column, SortDirectionOf(sortDirection));
    });
}

void CRenameDlg::OnChangeDigits() {
    const int value = digits_->TextValue();
    if (value < 1)
        digits_->SetTextValue(1);
    if (value > 10)
        digits_->SetTextValue(10);
}

void CRenameDlg::OnClickAscending() {
    settings_.sort = IDC_ASCENDING;
    sortDirection = IDC_ASCENDING;
}

void CRenameDlg::OnClickDescending() {
    settings_.sort = IDC_DESCENDING;
    sortDirection = IDC_DESCENDING;
}

void CRenameDlg::OnClickSelectAll() {
    list_.SetAllSelected(true);
    listView_->ShowSelection(list_);
    listView_->setFocus(Qt::OtherFocusReason);
}

void CRenameDlg::OnClickDeselectAll() {
    list_.SetAllSelected(false);
    listView_->ShowSelection(list_);
    listView_->setFocus(Qt::OtherFocusReason);
}

void CRenameDlg::CreateFolderField() {
    folderField_ = new CFolderEdit(this);
    folderField_->setGeometry(placeholder_->geometry());
    folderField_->SetOwner(IDC_ADD_NAME);
    connect(folderField_, &CFolderEdit::folderDropped, this, &CRenameDlg::OnFolderDropped);
    // The list is a bigger place to drop a folder on: taken the same way.
    connect(listView_, &FileListView::folderDropped, this, &CRenameDlg::TakeDroppedFolder);
    folderField_->setText(Shown(settings_.executeFolder));
    // Created after the template, the field comes last: every lookup of
    // 1003, as this one for the font, still finds the added-name edit.
    AddControl(IDC_ADD_NAME, folderField_);
    folderField_->setFont(GetDlgItem(IDC_ADD_NAME)->font());
}

void CRenameDlg::OnClickBrowse() {
    if (work_->Busy())
        return;  // the folder stays while work goes on in it
    const std::optional<QString> chosen =
        prompter_->ChooseFolder(this, text::Q(text::kBrowseTitle), Shown(settings_.executeFolder));
    if (chosen) {
        // A folder whose name the browser could not hand back as it is (bytes
        // that are not UTF-8) is not found again, and so not taken.
        const std::string path =
            platform::WithoutTrailingSlash(QFile::encodeName(*chosen).toStdString());
        if (IsFolder(path))
            settings_.executeFolder = path;
    }
    folderField_->setText(Shown(settings_.executeFolder));
    RefreshFileList();
}

void CRenameDlg::OnFolderDropped(int ownerId, const std::string& path) {
    if (ownerId == IDC_ADD_NAME)
        TakeDroppedFolder(path);
}

void CRenameDlg::TakeDroppedFolder(const std::string& path) {
    if (!IsFolder(path) || work_->Busy())
        return;
    settings_.executeFolder = path;
    folderField_->setText(Shown(settings_.executeFolder));
    RefreshFileList();
}

void CRenameDlg::BuildWindowMenu(QMenu& menu) {
    QAction* close = menu.addAction(text::Q(text::kMenuClose));
    connect(close, &QAction::triggered, this, &CRenameDlg::SaveAndClose);
    QAction* preview = menu.addAction(text::Q(text::kMenuPreview));
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(preview, &QAction::triggered, this, &CRenameDlg::OnMenuPreview);
    QAction* undo = menu.addAction(text::Q(text::kMenuUndo));
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(UndoOffered());
    connect(undo, &QAction::triggered, this, &CRenameDlg::OnUndoLastRun);
    QAction* renumber = menu.addAction(text::Q(text::kMenuRenumber));
    renumber->setEnabled(!work_->Busy() && listView_->selectionModel()->hasSelection());
    connect(renumber, &QAction::triggered, this, &CRenameDlg::OnMenuResequence);
    // Remembered at once, in Korimba's own preferences (korimba.ini keeps
    // its lines).
    QAction* companions = menu.addAction(text::Q(text::kMenuCompanions));
    companions->setCheckable(true);
    companions->setChecked(preferences_.companions);
    connect(companions, &QAction::toggled, this, [this](bool on) {
        preferences_.companions = on;
        (void)preferences_.Save(start_.settings);
        AskPreview();
    });
    menu.addSeparator();
    QAction* about = menu.addAction(text::Q(text::kMenuAbout));
    connect(about, &QAction::triggered, this, &CRenameDlg::ShowAboutBox);
}

void CRenameDlg::OnMenuPreview() {
    if (!preview_) {
        preview_ = new PreviewWindow(this);
        preview_->setAttribute(Qt::WA_DeleteOnClose);
        // Every change the dialog makes asks again, as long as the window lives.
        const auto ask = [this] { AskPreview(); };
        const auto rowsChanged = [this] {
            previewList_.reset();
            AskPreview();
        };
        connect(preview_, &PreviewWindow::kindChanged, this, ask);
        connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, preview_,
                rowsChanged);
        connect(addName_, &QLineEdit::textChanged, preview_, ask);
        connect(digits_->edit(), &QLineEdit::textChanged, preview_, ask);
        connect(model_.get(), &QAbstractItemModel::modelReset, preview_, rowsChanged);
        connect(preview_, &PreviewWindow::closing, this, &CRenameDlg::StorePreviewPlace);
        // Where it was last closed; else beside the dialog. Wayland places
        // every window itself.
        const std::optional<Preferences::WindowPlace>& place = preferences_.preview;
        if (place)
            preview_->resize(place->width, place->height);
        if (place && place->at && !PlacedBySystem())
            preview_->move(place->at->first, place->at->second);
        else
            preview_->move(BesideOnScreen(frameGeometry(), preview_->size(), screen()));
        previewFolderChanged_ = true;
    }
    previewList_.reset();  // the rows may have changed while it was closed
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
    AskPreview();
}

void CRenameDlg::StorePreviewPlace() {
    if (!preview_)
        return;
    Preferences::WindowPlace place{preview_->width(), preview_->height(), std::nullopt};
    if (!PlacedBySystem())
        place.at = std::pair(preview_->frameGeometry().x(), preview_->frameGeometry().y());
    if (preferences_.preview == place)
        return;
    preferences_.preview = place;
    (void)preferences_.Save(start_.settings);
}

void CRenameDlg::AskPreview() {
    if (!preview_)
        return;
    if (!previewList_) {
        auto copy = std::make_shared<FileList>(list_);
        listView_->StoreSelection(*copy);
        previewList_ = std::move(copy);
    }
    PreviewAsk ask;
    ask.request.list = previewList_;
    ask.request.naming = Naming{AddedNameBytes(), std::clamp(digits_->TextValue(), 1, 10)};
    ask.request.companions = preferences_.companions;
    ask.request.taken = taken_;
    ask.folder = settings_.executeFolder;
    ask.listedFrom = listedFolder_;
    preview_->Ask(std::move(ask), previewFolderChanged_);
    previewFolderChanged_ = false;
}

void CRenameDlg::ShowWindowMenu(const QPoint& globalPos) {
    QMenu menu(this);
    BuildWindowMenu(menu);
    prompter_->RunMenu(menu, globalPos);
}

void CRenameDlg::ShowAboutBox() {
    CAboutDlg about(this);
    prompter_->RunModal(about);
}

void CRenameDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Told as the state is asked for, before the window system answers.
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::windowStateChanged, this, &CRenameDlg::KeepOneSize,
                Qt::UniqueConnection);
}

void CRenameDlg::KeepOneSize(Qt::WindowState state) {
    if (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)
        return;
    if (QGuiApplication::platformName() != QStringLiteral("wayland")) {
        // X11: the window manager is asked to leave it as it is.
        windowHandle()->setWindowStates(Qt::WindowNoState);
        return;
    }
    // Wayland: the maximize has been sent (Qt's own window decoration offers
    // it whatever the dialog asks). A compositor may hold the window to the
    // size it then configures, and end the connection where the window
    // keeps its own: the dialog takes that size for the moment, and asks
    // to be restored once it has (resizeEvent), then takes its own again.
    if (!sizeLifted_) {
        sizeLifted_ = true;
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void CRenameDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!sizeLifted_)
        return;
    const QSize own = minimumSize();
    if (size() != own) {
        // The compositor's size, taken: now the restore can be asked for.
        QTimer::singleShot(0, this, [this] {
            if (QWindow* window = windowHandle())
                window->setWindowStates(Qt::WindowNoState);
        });
    } else if ((windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0) {
        sizeLifted_ = false;
        setFixedSize(own);
    }
}

void CRenameDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Only the free area, the labels and the group frame: every control
    // keeps its own menu or none.
    QWidget* under = childAt(event->pos());
    if (under != nullptr && qobject_cast<QLabel*>(under) == nullptr &&
        qobject_cast<QGroupBox*>(under) == nullptr) {
        event->ignore();
        return;
    }
    event->accept();
    ShowWindowMenu(event->globalPos());
}

std::string CRenameDlg::AddedNameBytes() const {
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(IDC_ADD_NAME));
    const QString shown = edit != nullptr ? edit->text() : QString();
    if (shown == loadedAddedNameText_)
        return loadedAddedName_;
    return QFile::encodeName(shown).toStdString();
}

void CRenameDlg::RenumberSelectedFiles() {
    if (work_->Busy())
        return;  // one run at a time
    RunSelectedFiles(AddedNameBytes(), digits_->TextValue());
}

void CRenameDlg::ShowRunEnding(const RunOutcome& outcome) {
    const RunTally tally = outcome.Tally();
    const std::uint64_t moved = tally.files;
    // 元に戻す is offered only where the run was recorded.
    const QString undoHint =
        moved > 0 && outcome.recordError == 0 ? u'\n' + text::Q(text::kRunCanBeUndone) : QString();
    switch (outcome.ending) {
        case RunEnding::StoppedAtSameName:
            prompter_->Critical(this, ApplicationTitle(), text::Q(text::kSameName));
            return;
        case RunEnding::Cancelled:
            prompter_->Information(this, ApplicationTitle(),
                                   moved == 0 ? text::Q(text::kRunCancelledNothing)
                                              : text::N(text::kRunCancelled, moved) +
                                                    text::GroupsLine(tally.groups) + undoHint);
            return;
        case RunEnding::FolderLost:
            prompter_->Warning(
                this, ApplicationTitle(),
                text::N(text::kRunFolderLost, moved) + text::GroupsLine(tally.groups) + undoHint,
                {});
            return;
        case RunEnding::AddedNameRefused:
        case RunEnding::Completed:
            return;
    }
}

void CRenameDlg::ShowAddedNameRefused() {
    const bool slash = RefusalOfAddedName(AddedNameBytes()) == AddedNameRefusal::Slash;
    prompter_->Warning(this, ApplicationTitle(),
                       text::Q(slash ? text::kAddedNameRefused : text::kAddedNameRefusedLineBreak),
                       {});
}

void CRenameDlg::ShowRunOutcome(const RunOutcome& outcome) {
    switch (outcome.ending) {
        case RunEnding::AddedNameRefused:
            ShowAddedNameRefused();
            return;
        default:
            ShowRunEnding(outcome);
            break;
    }
    // Where the user chose to go on unrecorded, that was said before.
    if (outcome.recordError != 0 && !unrecordedAccepted_) {
        prompter_->Warning(this, ApplicationTitle(),
                           text::Q(text::kRunNotRecorded).arg(ReasonText(outcome.recordError)), {});
    }

    std::vector<FailedMove> failures;
    for (const RowOutcome& row : outcome.rows) {
        if (row.action == RowAction::Fail) {
            failures.push_back({row.oldName, row.newName, ReasonText(row.error)});
        } else if (row.action == RowAction::Move && row.error != 0) {
            // A member of a group whose move failed after it had moved.
            failures.push_back({row.oldName, row.newName,
                                text::Q(text::kReasonNotMovedBack).arg(ReasonText(row.error))});
        }
    }
    // What the run did besides: how many files it renamed.
    const RunTally renamed = outcome.Tally();
    const QString closing = renamed.files == 0
                                ? text::Q(text::kMovesFailedNoneRenamed)
                                : text::N(text::kMovesFailedOthersRenamed, renamed.files) +
                                      text::GroupsLine(renamed.groups);
    ShowFailures(text::Q(text::kMovesFailed), failures, closing);
}

void CRenameDlg::ShowFailures(const QString& heading, const std::vector<FailedMove>& failures,
                              const QString& closing) {
    if (failures.empty())
        return;
    FailureList list = BuildFailureList(heading, failures);
    if (!closing.isEmpty())
        list.summary += QStringLiteral("\n\n") + closing;
    prompter_->Warning(this, ApplicationTitle(), list.summary, list.details);
}

bool CRenameDlg::AskToUndo(const RecordedRun& run) {
    const RecordSummary& summary = run.summary;
    if (summary.state == RecordState::Damaged) {
        prompter_->Warning(this, ApplicationTitle(),
                           text::Q(text::kUndoUnreadable) + u'\n' +
                               QFile::decodeName(run.recordPath.c_str()) + u'\n' +
                               QString::fromStdString(summary.problem),
                           {});
        return false;
    }
    // Asked first, naming the run: when it was and how many files it renamed
    // (a renumbering moves some files twice: through a temporary name).
    const QString when =
        QDateTime::fromSecsSinceEpoch(summary.time).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const auto moved = static_cast<qulonglong>(summary.MovesKnown());
    const platform::Result<RunTally> tally = TallyOf(run);
    QString question =
        text::N(text::kUndoAsk, tally ? static_cast<qulonglong>(tally->files) : moved).arg(when) +
        text::GroupsLine(tally ? tally->groups : 0);
    if (summary.state == RecordState::Partial) {
        question +=
            u'\n' +
            text::N(text::kUndoRecordCut, moved).arg(static_cast<qulonglong>(summary.covered));
    }
    return prompter_->Question(this, ApplicationTitle(), question);
}

void CRenameDlg::ShowUndoOutcome(const UndoOutcome& outcome, bool listingCancelled) {
    const RunTally back = outcome.Back();
    if (outcome.ending == UndoEnding::Cancelled) {
        prompter_->Information(
            this, ApplicationTitle(),
            text::N(text::kUndoCancelled, back.files) + text::GroupsLine(back.groups));
    }
    if (outcome.ending == UndoEnding::FolderLost) {
        prompter_->Warning(
            this, ApplicationTitle(),
            text::N(text::kUndoFolderLost, back.files) + text::GroupsLine(back.groups), {});
    }
    if (outcome.ending == UndoEnding::RecordUnreadable) {
        prompter_->Warning(this, ApplicationTitle(), text::Q(text::kUndoUnreadable), {});
        if (listingCancelled)
            ShowListingCancelled();
        return;
    }
    if (outcome.ending == UndoEnding::NotTheFolder) {
        prompter_->Warning(this, ApplicationTitle(), text::Q(text::kUndoNotTheFolder), {});
        return;
    }
    std::vector<FailedMove> failures;
    for (const UndoStep& step : outcome.steps) {
        if (step.action != UndoAction::Gone && step.action != UndoAction::Fail &&
            step.action != UndoAction::NotTheFile)
            continue;
        const QString reason =
            step.action == UndoAction::Gone         ? text::Q(text::kReasonGone)
            : step.action == UndoAction::NotTheFile ? text::Q(text::kReasonNotTheFile)
            : step.error == EEXIST && step.unconfirmed
                ? text::Q(text::kReasonOldNameTaken) + u'（' + text::Q(text::kUndoBothNames) + u'）'
            : step.error == EEXIST ? text::Q(text::kReasonOldNameTaken)
                                   : ReasonText(step.error);
        failures.push_back({step.name, step.oldName, reason});
    }
    ShowFailures(text::Q(text::kUndoIncomplete), failures);
    if (listingCancelled)
        ShowListingCancelled();
}

void CRenameDlg::SaveAndClose() {
    if (closing_)
        return;
    if (work_->Busy()) {
        AskToStopAndClose();
        return;
    }
    closing_ = true;
    boxes_->Close();
    if (preview_ && preview_->isVisible())
        StorePreviewPlace();
    settings_.addFileName = AddedNameBytes();
    settings_.dataLength = digits_->TextValue();
    // Settings that cannot be written leave the old file as it was; there is
    // no one to tell while the window closes.
    (void)settings_.Save(start_.settings);
    QDialog::done(QDialog::Rejected);
}

void CRenameDlg::accept() {
    // OK runs the renumbering and never ends the dialog.
    RenumberSelectedFiles();
}

void CRenameDlg::reject() {
    SaveAndClose();
}

}  // namespace korimba::ui
