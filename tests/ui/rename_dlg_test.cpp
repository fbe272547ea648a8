// The main dialog: its face, its handlers and the run's endings as the user
// sees them.
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "core/folder/name_parts.h"
#include "core/folder/ordering.h"
#include "platform/fault_hook.h"
#include "tests/core/folder/list_order.h"
#include "tests/core/run_in_folder.h"
#include "tests/support/child_process.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/control_ids.h"
#include "ui/dialog_font.h"
#include "ui/digits_spin_box.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;
using ui::DigitsSpinBox;

QString TextOf(QWidget* widget) {
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(widget))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget))
        return g->title();
    return {};
}

std::vector<std::string> RowNames(const CRenameDlg& dlg) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < dlg.fileList().Count(); ++i)
        names.emplace_back(dlg.fileList().Text(i, 0));
    return names;
}

std::vector<int> SelectedRowsOnScreen(const CRenameDlg& dlg) {
    std::vector<int> rows;
    for (const QModelIndex& index : dlg.listView()->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SelectRowsOnScreen(CRenameDlg& dlg, const std::vector<int>& rows) {
    QItemSelectionModel* selection = dlg.listView()->selectionModel();
    QAbstractItemModel* model = dlg.listView()->model();
    for (int row : rows)
        selection->select(model->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

DigitsSpinBox* Digits(CRenameDlg& dlg) {
    return qobject_cast<DigitsSpinBox*>(dlg.GetDlgItem(IDC_DIGITS));
}

QLineEdit* AddedName(CRenameDlg& dlg) {
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ADD_NAME));
}

QPushButton* Button(CRenameDlg& dlg, int id) {
    return qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
}

// --- Opening ---------------------------------------------------------------

TEST_F(DialogOpenTest, OpensWithTheSettingsInItsControlsAndTheListByDate) {
    files.MakeFile("b.txt", "1");
    files.MakeFile("a.jpg", "22");
    files.MakeFile("c.png", "333");
    files.MakeDir("sub");
    WriteIni("photo", 7, /*ascending=*/false);

    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), "Korimba");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg->GetDlgItem(IDC_DESCENDING))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg->GetDlgItem(IDC_ASCENDING))->isChecked());
    EXPECT_EQ(ui::sortDirection, IDC_DESCENDING);
    EXPECT_EQ(dlg->settings().sort, IDC_DESCENDING);
    EXPECT_EQ(AddedName(*dlg)->text(), "photo");
    EXPECT_EQ(Digits(*dlg)->edit()->text(), "7");
    EXPECT_EQ(Digits(*dlg)->minimum(), 1);
    EXPECT_EQ(Digits(*dlg)->maximum(), 10);

    // Three columns with their titles and widths (at least these, in a font
    // whose average character is 6 pixels wide, as the dialog's at 96 dpi;
    // wider where their texts need it); the files without the folder,
    // newest first.
    QAbstractItemModel* model = dlg->listView()->model();
    ASSERT_EQ(model->columnCount(), 3);
    const char* titles[] = {"File", "Size", "Date"};
    const int widths[] = {150, 80, 120};
    const int charWidth = dlg->listView()->fontMetrics().averageCharWidth();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_GE(dlg->listView()->columnWidth(c), (widths[c] * charWidth + 3) / 6);
    }
    EXPECT_EQ(dlg->listView()->columnWidth(0), (150 * charWidth + 3) / 6);
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    ASSERT_EQ(dlg->fileList().Count(), 3u);
    for (std::size_t i = 1; i < dlg->fileList().Count(); ++i)
        EXPECT_GE(dlg->fileList().Entry(i - 1).created, dlg->fileList().Entry(i).created);
    EXPECT_TRUE(SelectedRowsOnScreen(*dlg).empty());

    // The keyboard focus waits on Browse.
    EXPECT_EQ(dlg->focusWidget(), dlg->GetDlgItem(IDC_BROWSE));
}

TEST_F(DialogOpenTest, WithoutASettingsFileOpensOnTheDefaults) {
    auto dlg = Open();
    EXPECT_EQ(AddedName(*dlg)->text(), "");
    EXPECT_EQ(Digits(*dlg)->edit()->text(), "4");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg->GetDlgItem(IDC_ASCENDING))->isChecked());
    EXPECT_EQ(ui::sortDirection, IDC_ASCENDING);
}

TEST_F(DialogOpenTest, AFolderThatCannotBeEnteredOpensAnEmptyListSilently) {
    WriteIni("x", 4, true, files / "gone");
    auto dlg = Open();
    EXPECT_EQ(dlg->fileList().Count(), 0u);
    QTest::mouseClick(Button(*dlg, IDOK), Qt::LeftButton);
    EXPECT_TRUE(prompter.messages.empty());
}

// Every control of template 102: identifier, text and rectangle in dialog
// units, in template order.
TEST_F(DialogLayoutTest, ControlsStandWhereTheTemplatePutsThem) {
    struct Control {
        int id;
        const char* text;
        int x, y, w, h;
    };
    const Control controls[] = {
        {-1, "現在のフォルダ：", 7, 7, 50, 8},
        {IDC_FOLDER_PLACEHOLDER, "", 7, 17, 177, 12},
        {IDC_BROWSE, "参照", 187, 17, 30, 11},
        {-1, "ファイルの一覧：", 7, 33, 48, 8},
        {IDC_FILE_LIST, "", 7, 43, 212, 173},
        {-1, "付加ファイル名：", 223, 7, 48, 8},
        {IDC_ADD_NAME, "", 223, 17, 89, 12},
        {-1, "桁数：", 224, 33, 18, 8},
        {IDC_DIGITS, "", 224, 43, 22, 12},
        {-1, "ソート方向", 224, 61, 88, 25},
        {IDC_ASCENDING, "昇順", 233, 73, 30, 10},
        {IDC_DESCENDING, "降順", 272, 73, 30, 10},
        {IDOK, "実行", 224, 202, 43, 14},
        {IDCANCEL, "終了", 269, 202, 43, 14},
        {IDC_SELECT_ALL, "全選択", 224, 92, 43, 14},
        {IDC_DESELECT_ALL, "全解除", 269, 91, 43, 14},
    };
    auto dlg = Open();
    const ui::DialogUnits du{QFontMetrics(dlg->font())};
    EXPECT_EQ(dlg->size(), du.Size(319, 223));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());

    // Children in creation order, with the identifiers they carry.
    std::vector<QWidget*> children;
    for (QObject* child : dlg->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->property("korimbaControlId").isValid())
            children.push_back(widget);
    }
    ASSERT_GE(children.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const Control& c = controls[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(children[i]->property("korimbaControlId").toInt(), c.id);
        EXPECT_EQ(TextOf(children[i]), QString::fromUtf8(c.text));
        const QRect expected = du.Rect(c.x, c.y, c.w, c.h);
        const QRect actual = children[i]->geometry();
        if (qobject_cast<QLabel*>(children[i]) != nullptr ||
            qobject_cast<QRadioButton*>(children[i]) != nullptr) {
            // Labels and radio buttons widen to their text, never narrow.
            EXPECT_EQ(actual.topLeft(), expected.topLeft());
            EXPECT_EQ(actual.height(), expected.height());
            EXPECT_GE(actual.width(), expected.width());
            EXPECT_GE(actual.width(), children[i]->sizeHint().width());
        } else {
            EXPECT_EQ(actual, expected);
        }
        if (c.id > 0) {
            EXPECT_EQ(dlg->GetDlgItem(c.id), children[i]);
        }
    }
    EXPECT_TRUE(dlg->GetDlgItem(IDC_FOLDER_PLACEHOLDER)->isHidden());
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->isDefault());
}

// The dialog asks for no maximize button, and takes back a maximize or full
// screen that a window manager makes all the same.
TEST_F(DialogLayoutTest, TheDialogHasOneSize) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    const QSize size = dlg->size();
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        dlg->windowHandle()->setWindowStates(state);  // as a decoration asks
        QApplication::processEvents();
        EXPECT_EQ(dlg->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), 0);
        EXPECT_EQ(dlg->size(), size);
    }
}

TEST_F(DialogLayoutTest, TabGoesThroughTheTabStopsInTemplateOrder) {
    auto dlg = Open();
    const int order[] = {IDC_BROWSE, IDC_FILE_LIST, IDC_ADD_NAME,   IDC_DIGITS,      IDC_ASCENDING,
                         IDOK,       IDCANCEL,      IDC_SELECT_ALL, IDC_DESELECT_ALL};
    std::vector<QWidget*> chain;
    QWidget* w = dlg->GetDlgItem(IDC_BROWSE);
    do {
        if (w->isVisibleTo(dlg.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->property("korimbaControlId").isValid())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != dlg->GetDlgItem(IDC_BROWSE));
    ASSERT_EQ(chain.size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(chain[i], dlg->GetDlgItem(order[i])) << i;
}

TEST_F(DialogLayoutTest, TheDialogFontFallsBackWhenIpaPGothicIsMissing) {
    const auto japanese = [](const QStringList& families) {
        return ui::DialogFont(families, true);
    };
    EXPECT_EQ(japanese({"DejaVu Sans", "IPAPGothic"}).family(), "IPAPGothic");
    // The name a Japanese locale lists it under, and the other Japanese font.
    EXPECT_EQ(japanese({"DejaVu Sans", QString::fromUtf8("IPA Pゴシック")}).family(),
              QString::fromUtf8("IPA Pゴシック"));
    EXPECT_EQ(japanese({"Noto Sans CJK JP", "ipapgothic"}).family(), "IPAPGothic");
    EXPECT_EQ(japanese({"DejaVu Sans", "Noto Sans CJK JP"}).family(), "Noto Sans CJK JP");
    const QFont fallback = japanese({"DejaVu Sans"});
    EXPECT_NE(fallback.family(), "IPAPGothic");
    EXPECT_EQ(fallback.pointSize(), 9);
}

// A window in another language is set in the desktop's own font, whatever
// Japanese fonts are installed.
TEST_F(DialogLayoutTest, AWindowInAnotherLanguageTakesTheDesktopsFont) {
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont font = ui::DialogFont({"IPAPGothic", "Noto Sans CJK JP"}, false);
    EXPECT_FALSE(QFontInfo(font).fixedPitch());
    if (!QFontInfo(desktop).fixedPitch()) {
        EXPECT_EQ(font, desktop);
    }
    EXPECT_EQ(font.pointSizeF(), desktop.pointSizeF());
}

TEST(DialogUnitsTest, ScaleByTheFontsCharacterWidthAndHeight) {
    const ui::DialogUnits du(6, 12);
    EXPECT_EQ(du.Rect(7, 17, 177, 12), QRect(11, 26, 266, 18));  // 10.5 and 25.5 round up
    EXPECT_EQ(du.Size(319, 223), QSize(479, 335));
}

// --- Sorting ---------------------------------------------------------------

TEST_F(DialogSortTest, AHeaderClickSortsThatColumnInTheChosenDirectionEveryTime) {
    files.MakeFile("b.txt", "1");
    files.MakeFile("C.txt", "333");
    files.MakeFile("a.txt", "22");
    WriteIni();
    auto dlg = Open();
    auto* header = dlg->listView()->horizontalHeader();
    EXPECT_FALSE(header->isSortIndicatorShown());

    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    click(0);
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt", "b.txt", "C.txt"}));
    click(0);  // no toggle
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt", "b.txt", "C.txt"}));

    // Choosing a direction re-sorts nothing; the next click uses it.
    QTest::mouseClick(dlg->GetDlgItem(IDC_DESCENDING), Qt::LeftButton);
    EXPECT_EQ(ui::sortDirection, IDC_DESCENDING);
    EXPECT_EQ(dlg->settings().sort, IDC_DESCENDING);
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt", "b.txt", "C.txt"}));
    click(1);
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));

    QTest::mouseClick(dlg->GetDlgItem(IDC_ASCENDING), Qt::LeftButton);
    EXPECT_EQ(ui::sortDirection, IDC_ASCENDING);
    EXPECT_EQ(dlg->settings().sort, IDC_ASCENDING);
    click(1);
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"b.txt", "a.txt", "C.txt"}));
}

TEST_F(DialogSortTest, TheSelectionFollowsItsRowsThroughASort) {
    files.MakeFile("b.txt", "1");
    files.MakeFile("c.txt", "333");
    files.MakeFile("a.txt", "22");
    WriteIni();
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);  // a b c
    SelectRowsOnScreen(*dlg, {0, 2});
    dlg->OnColumnClickFileList(1);  // b a c
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"b.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(SelectedRowsOnScreen(*dlg), (std::vector<int>{1, 2}));
}

// --- Select all, clear all ---------------------------------------------------

TEST_F(DialogSelectTest, SelectAllAndClearAllTouchEveryRowAndFocusTheList) {
    for (const char* name : {"a", "b", "c", "d"})
        files.MakeFile(name);
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));

    QTest::mouseClick(dlg->GetDlgItem(IDC_SELECT_ALL), Qt::LeftButton);
    EXPECT_EQ(SelectedRowsOnScreen(*dlg), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(QApplication::focusWidget(), dlg->listView());

    AddedName(*dlg)->setFocus();
    QTest::mouseClick(dlg->GetDlgItem(IDC_DESELECT_ALL), Qt::LeftButton);
    EXPECT_TRUE(SelectedRowsOnScreen(*dlg).empty());
    EXPECT_EQ(QApplication::focusWidget(), dlg->listView());
}

TEST_F(DialogSelectTest, SelectAllOnAnEmptyListOnlyMovesTheFocus) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::mouseClick(dlg->GetDlgItem(IDC_SELECT_ALL), Qt::LeftButton);
    EXPECT_TRUE(SelectedRowsOnScreen(*dlg).empty());
    EXPECT_EQ(QApplication::focusWidget(), dlg->listView());
}

// The selection is drawn only while the list has the keyboard focus.
TEST_F(DialogSelectTest, TheSelectionShowsOnlyWhileTheListHasTheFocus) {
    files.MakeFile("a.txt");
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->OnClickSelectAll();
    const auto rowColour = [&] {
        QApplication::processEvents();
        const QImage image = dlg->listView()->viewport()->grab().toImage();
        return image.pixelColor(dlg->listView()->columnWidth(0) + 10,
                                dlg->listView()->rowHeight(0) / 2);
    };
    const QColor highlight = dlg->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(rowColour(), highlight);
    AddedName(*dlg)->setFocus();
    EXPECT_NE(rowColour(), highlight);
    EXPECT_EQ(SelectedRowsOnScreen(*dlg), (std::vector<int>{0}));
}

// --- The digits field ------------------------------------------------------

TEST_F(DialogDigitsTest, TheDigitsFieldHoldsItselfToOneToTen) {
    struct Case {
        const char* name;
        const char* start;
        std::function<void(DigitsSpinBox&)> act;
        const char* expected;
    };
    const auto type = [](const char* keys) {
        return [keys](DigitsSpinBox& spin) {
            spin.edit()->end(false);
            QTest::keyClicks(&spin, keys);
        };
    };
    const auto paste = [](const char* text) {
        return [text](DigitsSpinBox& spin) {
            spin.edit()->selectAll();
            spin.edit()->insert(QString::fromUtf8(text));
        };
    };
    const auto key = [](Qt::Key k) {
        return [k](DigitsSpinBox& spin) { QTest::keyClick(&spin, k); };
    };
    const auto wheel = [](int delta) {
        return [delta](DigitsSpinBox& spin) {
            const QPointF at(spin.width() / 2.0, spin.height() / 2.0);
            QWheelEvent event(at, spin.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&spin, &event);
        };
    };
    // An input method's text comes as an event of its own, to the spin box
    // or to its edit; both are tried, each from the same start.
    const auto commit = [](const char16_t* text) {
        return [text](DigitsSpinBox& spin) {
            const QString start = spin.edit()->text();
            for (QWidget* target :
                 {static_cast<QWidget*>(&spin), static_cast<QWidget*>(spin.edit())}) {
                spin.edit()->setText(start);
                spin.edit()->end(false);
                QInputMethodEvent event;
                event.setCommitString(QString::fromUtf16(text));
                QApplication::sendEvent(target, &event);
            }
        };
    };
    const auto compose = [](const char16_t* text) {
        return [text](DigitsSpinBox& spin) {
            QInputMethodEvent event(QString::fromUtf16(text), {});
            QApplication::sendEvent(&spin, &event);
        };
    };
    const auto arrow = [](QStyle::SubControl part) {
        return [part](DigitsSpinBox& spin) {
            QStyleOptionSpinBox option;
            option.initFrom(&spin);
            option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            option.stepEnabled =
                QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            const QRect button =
                spin.style()->subControlRect(QStyle::CC_SpinBox, &option, part, &spin);
            QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, button.center());
        };
    };
    const Case cases[] = {
        {"deleting the last digit", "4", key(Qt::Key_Backspace), "1"},
        {"5 behind 1", "1", type("5"), "10"},
        {"0 behind 1", "1", type("0"), "10"},
        {"a digit behind 10", "10", type("7"), "10"},
        {"letters typed", "4", type("x-"), "4"},
        {"pasted letters", "4", paste("abc"), "1"},
        {"pasted negative number", "4", paste("-3"), "1"},
        {"pasted zero", "4", paste("0"), "1"},
        {"pasted large number", "4", paste("99999999999"), "1"},
        {"pasted number in range", "4", paste("8"), "8"},
        {"pasted number over 10", "4", paste("42"), "10"},
        {"up at 10", "10", key(Qt::Key_Up), "1"},
        {"down at 1", "1", key(Qt::Key_Down), "10"},
        {"up at 4", "4", key(Qt::Key_Up), "5"},
        {"down at 4", "4", key(Qt::Key_Down), "3"},
        {"Page Up", "4", key(Qt::Key_PageUp), "4"},
        {"Page Down", "4", key(Qt::Key_PageDown), "4"},
        {"Page Up at 10", "10", key(Qt::Key_PageUp), "10"},
        {"wheel up", "4", wheel(120), "4"},
        {"wheel down", "4", wheel(-120), "4"},
        {"input method commits a digit", "1", commit(u"0"), "10"},
        {"input method commits a full-width digit", "4", commit(u"\uff17"), "4"},
        {"input method commits kana", "4", commit(u"\u3042"), "4"},
        {"input method commits a full-width digit and a digit", "1",
         commit(u"\uff15"
                "0"),
         "10"},
        {"composing shows but enters nothing", "4", compose(u"\uff17"), "4"},
        {"up arrow button", "4", arrow(QStyle::SC_SpinBoxUp), "5"},
        {"down arrow button at 1", "1", arrow(QStyle::SC_SpinBoxDown), "10"},
    };
    WriteIni();
    auto dlg = Open();
    DigitsSpinBox* spin = Digits(*dlg);
    EXPECT_TRUE(spin->alignment() & Qt::AlignRight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spin->edit()->setText(c.start);
        c.act(*spin);
        EXPECT_EQ(spin->edit()->text(), c.expected);
        EXPECT_EQ(dlg->GetDlgItemInt(IDC_DIGITS), QString(c.expected).toInt());
    }
}

// --- Enter and Escape ------------------------------------------------------

TEST_F(DialogKeysTest, EnterPressesTheFocusedButtonElseExecute) {
    files.MakeFile("a.txt");
    WriteIni("n", 2);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));

    // Right after opening the focus is on Browse, so Enter presses Browse.
    int browsed = 0;
    QObject::connect(Button(*dlg, IDC_BROWSE), &QPushButton::clicked, [&] { ++browsed; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(browsed, 1);
    EXPECT_TRUE(files.Exists("a.txt"));

    // From the list, Enter is Execute; the dialog stays open.
    dlg->OnClickSelectAll();
    QTest::keyClick(dlg->listView(), Qt::Key_Return);
    EXPECT_TRUE(files.Exists("n01.txt"));
    EXPECT_TRUE(dlg->isVisible());

    // From the added-name edit too (nothing selected now: only a rebuild).
    AddedName(*dlg)->setFocus();
    files.MakeFile("new.txt");
    QTest::keyClick(AddedName(*dlg), Qt::Key_Enter);
    EXPECT_EQ(dlg->fileList().Count(), 2u);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(browsed, 1);
}

// Every way of closing goes through the one closing path, which saves.
TEST_F(DialogCloseTest, EveryWayOfClosingSavesTheSettings) {
    const std::pair<const char*, std::function<void(CRenameDlg&)>> ways[] = {
        {"Exit button", [](CRenameDlg& d) { Button(d, IDCANCEL)->click(); }},
        {"Escape", [](CRenameDlg& d) { QTest::keyClick(d.listView(), Qt::Key_Escape); }},
        {"close box", [](CRenameDlg& d) { d.close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        WriteIni("old", 4, true);
        auto dlg = Open();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        AddedName(*dlg)->setText("写真 typed");  // never used for a run
        Digits(*dlg)->edit()->setText("9");
        QTest::mouseClick(dlg->GetDlgItem(IDC_DESCENDING), Qt::LeftButton);
        close(*dlg);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        const CRenameSettings saved = SavedSettings();
        EXPECT_EQ(saved.addFileName, "写真 typed");
        EXPECT_EQ(saved.dataLength, 9);
        EXPECT_EQ(saved.sort, IDC_DESCENDING);
        EXPECT_EQ(saved.executeFolder, files.path());
    }
}

// An added name that came from the settings file as bytes that are not UTF-8
// goes back to it, and into the run, as those same bytes.
// A signal (the session ending) while a box after a run is open closes the
// box and the dialog as 終了 does, and no further box opens.
TEST_F(DialogCloseTest, ASignalWhileABoxIsOpenClosesAndNoFurtherBoxOpens) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    files.MakeFile("p03.txt", "p03");
    files.MakeDir("p01.txt");  // a's move fails: a second box would list it
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnClickSelectAll();
    prompter.onMessage = [&] { dlg->StopAndClose(); };
    dlg->RenumberSelectedFiles();  // a fails, b moves, p03.txt stops the run
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Critical);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(SavedSettings().addFileName, "p");
    EXPECT_TRUE(files.Exists("p02.txt"));
}

TEST_F(DialogCloseTest, AnAddedNameThatIsNotUtf8KeepsItsBytes) {
    const std::string latin1 = "caf\xe9_";
    files.MakeFile("a.txt");
    WriteIni(latin1, 2);
    auto dlg = Open();
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(files.Exists(latin1 + "01.txt"));
    dlg->SaveAndClose();
    EXPECT_EQ(SavedSettings().addFileName, latin1);
}

// --- The run ---------------------------------------------------------------

TEST_F(DialogRunTest, ExecuteRenamesTheSelectedRowsInListOrder) {
    for (const char* name : {"sea.jpg", "archive.tar.gz", "README", "keep.txt"})
        files.MakeFile(name, name);
    WriteIni("photo", 4);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);  // archive keep README sea
    SelectRowsOnScreen(*dlg, {3, 0, 2});
    QTest::mouseClick(Button(*dlg, IDOK), Qt::LeftButton);

    EXPECT_EQ(files.Names(),
              (std::vector<std::string>{"keep.txt", "photo0001.gz", "photo0002", "photo0003.jpg"}));
    EXPECT_EQ(files.Read("photo0003.jpg"), "sea.jpg");
    EXPECT_TRUE(prompter.messages.empty());
    // The list was rebuilt: the new names, nothing selected.
    EXPECT_EQ(dlg->fileList().Count(), 4u);
    EXPECT_TRUE(SelectedRowsOnScreen(*dlg).empty());
}

TEST_F(DialogRunTest, TheIdenticalNameStopsTheRunWithTheMessage) {
    for (const char* name : {"a.txt", "b.txt", "n03.txt", "z.txt"})
        files.MakeFile(name);
    WriteIni("n", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);  // a b n03 z
    SelectRowsOnScreen(*dlg, {0, 1, 2, 3});
    dlg->RenumberSelectedFiles();

    ASSERT_EQ(prompter.messages.size(), 1u);
    const auto& message = prompter.messages[0];
    EXPECT_EQ(message.kind, RecordingPrompter::Message::Critical);
    EXPECT_EQ(message.text,
              QString::fromUtf8("同一ファイル名には変更できません。\n処理を中断します。"));
    EXPECT_EQ(message.caption, CRenameDlg::ApplicationTitle());
    EXPECT_EQ(message.caption, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // The rows above the stop were moved, the row below untouched, and the
    // list keeps its rows and its selection.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"n01.txt", "n02.txt", "n03.txt", "z.txt"}));
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt", "b.txt", "n03.txt", "z.txt"}));
    EXPECT_EQ(SelectedRowsOnScreen(*dlg), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DialogRunTest, MovesThatFailAreListedInOneWarningAfterTheRun) {
    files.MakeFile("a.txt", "a");
    files.MakeFile("b.txt", "b");
    files.MakeFile("c.txt", "c");
    files.MakeFile("p02.txt", "already here");
    WriteIni("p", 2);
    auto dlg = Open();
    dlg->OnColumnClickFileList(0);  // a b c p02
    SelectRowsOnScreen(*dlg, {0, 1, 2});
    dlg->RenumberSelectedFiles();

    // b.txt could not take p02.txt: nothing is replaced, and 02 stays unused.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"b.txt", "p01.txt", "p02.txt", "p03.txt"}));
    EXPECT_EQ(files.Read("p02.txt"), "already here");
    EXPECT_EQ(files.Read("p03.txt"), "c");
    ASSERT_EQ(prompter.messages.size(), 1u);
    const auto& message = prompter.messages[0];
    EXPECT_EQ(message.kind, RecordingPrompter::Message::Warning);
    EXPECT_TRUE(message.text.contains(
        QString::fromUtf8("b.txt → p02.txt: 同じ名前のファイルが既にあります")))
        << message.text.toStdString();
    EXPECT_FALSE(message.text.contains("a.txt"));
    EXPECT_TRUE(
        message.text.endsWith(QString::fromUtf8("\n\nほかのファイル 2 件の名前は変更しました。")))
        << message.text.toStdString();
    EXPECT_EQ(dlg->fileList().Count(), 4u);
}

// The warning says what keeps each file from its new name, and how many
// files the run renamed besides.
TEST_F(DialogRunTest, AFailedMoveSaysWhatHoldsItsNewNameAndWhatElseWasRenamed) {
    const struct {
        const char* what;
        std::string added;
        bool folderHolds;  // else a file holds p0001.txt, where one does
        std::vector<int> rows;
        const char* reason;
        const char* closing;
    } cases[] = {
        {"a file, another file renamed",
         "p",
         false,
         {0, 1},
         "同じ名前のファイルが既にあります",
         "ほかのファイル 1 件の名前は変更しました。"},
        {"a folder, another file renamed",
         "p",
         true,
         {0, 1},
         "同じ名前のフォルダが既にあります",
         "ほかのファイル 1 件の名前は変更しました。"},
        {"too long, the shorter name fits",
         std::string(250, 'x'),
         false,
         {0, 1},
         "名前が長すぎます",
         "ほかのファイル 1 件の名前は変更しました。"},
        {"a file, nothing else selected",
         "p",
         false,
         {0},
         "同じ名前のファイルが既にあります",
         "名前を変更したファイルはありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir folder;
        folder.MakeFile("a.txt", "a");
        folder.MakeFile("b", "b");
        const std::string target = c.added + "0001.txt";
        if (c.folderHolds)
            folder.MakeDir(target);
        else if (target.size() <= 255)
            folder.MakeFile(target, "held");
        WriteIni(c.added, 4, true, folder.path());
        prompter.messages.clear();
        auto dlg = Open();
        dlg->OnColumnClickFileList(0);  // a.txt b [p0001.txt]
        SelectRowsOnScreen(*dlg, c.rows);
        dlg->RenumberSelectedFiles();

        ASSERT_EQ(prompter.messages.size(), 1u);
        const QString text = prompter.messages[0].text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u'\n' + QString::fromUtf8(c.closing))) << text.toStdString();
        EXPECT_TRUE(folder.Exists("a.txt"));
    }
}

// The warning for failed moves, of a run and of an undo alike: the first ten
// in the message, a count of the rest, every one in the details.
TEST_F(DialogRunTest, AFailureListNamesTenMovesAndCountsTheRest) {
    const QString heading = QStringLiteral("heading");
    const QString reason = QStringLiteral("why");
    const auto moves = [&](int count) {
        std::vector<ui::FailedMove> failures;
        for (int i = 1; i <= count; ++i)
            failures.push_back({"f" + std::to_string(i), "t" + std::to_string(i), reason});
        return failures;
    };
    const auto lines = [](int from, int to) {
        QStringList text;
        for (int i = from; i <= to; ++i)
            text << QStringLiteral("f%1 → t%1: why").arg(i);
        return text.join(u'\n');
    };
    struct Case {
        int count;
        QString summary;
    };
    const Case cases[] = {
        {1, "heading\n\nf1 → t1: why"},
        {10, "heading\n\n" + lines(1, 10)},
        {11, "heading\n\n" + lines(1, 10) + QString::fromUtf8("\nほか 1 件")},
        {25, "heading\n\n" + lines(1, 10) + QString::fromUtf8("\nほか 15 件")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const ui::FailureList list = ui::BuildFailureList(heading, moves(c.count));
        EXPECT_EQ(list.summary, c.summary);
        EXPECT_EQ(list.details, lines(1, c.count));
    }

    // Names are shown as the file system's encoding decodes them, bytes
    // that are not UTF-8 with a mark; a name that looks like a placeholder
    // stays as it is.
    const ui::FailureList odd = ui::BuildFailureList(
        heading, {{"50%2 off.jpg", "bad\xff.jpg", QString::fromUtf8("理由 %1")}});
    EXPECT_EQ(odd.details, QFile::decodeName("50%2 off.jpg") + QString::fromUtf8(" → ") +
                               QFile::decodeName("bad\xff.jpg") + QString::fromUtf8(": 理由 %1"));
    EXPECT_TRUE(odd.details.contains(QChar::ReplacementCharacter)) << odd.details.toStdString();
}

TEST_F(DialogRunTest, AFolderSwappedSinceItWasListedIsNotRenamed) {
    // List P, then (outside) move P away and put a link to Q in its place:
    // Execute renames nothing, rebuilds the list from the path and says so.
    const std::string p = files / "P";
    const std::string q = files / "Q";
    files.MakeDir("P");
    files.MakeDir("Q");
    files.MakeFile("P/a.txt", "a");
    files.MakeFile("Q/q1.txt", "q1");
    files.MakeFile("Q/q2.txt", "q2");
    WriteIni("n", 2, true, p);
    auto dlg = Open();
    ASSERT_EQ(RowNames(*dlg), (std::vector<std::string>{"a.txt"}));
    // Nothing of the folder stays open between the listing and the run.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        EXPECT_NE(std::filesystem::read_symlink(entry.path(), ignored).string(), p);
    }
    dlg->OnClickSelectAll();
    ASSERT_EQ(rename(p.c_str(), (p + ".old").c_str()), 0);
    ASSERT_EQ(symlink(q.c_str(), p.c_str()), 0);
    dlg->RenumberSelectedFiles();

    EXPECT_EQ(files.Read("Q/q1.txt"), "q1");
    EXPECT_EQ(files.Read("Q/q2.txt"), "q2");
    EXPECT_EQ(files.Read("P.old/a.txt"), "a");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Warning);
    EXPECT_TRUE(prompter.messages[0].text.contains(
        QString::fromUtf8("フォルダが一覧の作成後に変更されました")));
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"q1.txt", "q2.txt"}));
    EXPECT_TRUE(SelectedRowsOnScreen(*dlg).empty());

    // The rebuilt list is of the folder the path leads to now: a run there
    // goes ahead.
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(files.Read("Q/n01.txt"), "q1");
    EXPECT_EQ(files.Read("Q/n02.txt"), "q2");
}

TEST_F(DialogRunTest, AFolderRenamedInPlaceIsStillTheListedOne) {
    // Moving the folder away and back (same device and inode) is no change.
    files.MakeDir("P");
    files.MakeFile("P/a.txt", "a");
    const std::string p = files / "P";
    WriteIni("n", 2, true, p);
    auto dlg = Open();
    dlg->OnClickSelectAll();
    ASSERT_EQ(rename(p.c_str(), (p + ".tmp").c_str()), 0);
    ASSERT_EQ(rename((p + ".tmp").c_str(), p.c_str()), 0);
    dlg->RenumberSelectedFiles();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(files.Read("P/n01.txt"), "a");
}

// A renumbering of a swap killed as its parked file began its last move
// leaves that file under Korimba's temporary name: the list does not show
// it; 実行 first gives it its new name, as its record shows, and says so.
TEST_F(DialogRunTest, AFileParkedByAKilledRenumberingIsNamedThenBroughtBack) {
    files.MakeFile("p01.txt", "one");
    files.MakeFile("p02.txt", "two");
    // p02 -> p01 and p01 -> p02: p02.txt parked, p01.txt -> p02.txt, then
    // the parked file -> p01.txt, killed as it begins.
    ASSERT_TRUE(KilledAt(platform::FaultPoint::Move, 3, [&] {
        FileList list;
        ListPath(list, files.path(), SortDirection::Ascending);
        PutInOrder(list, {"p02.txt", "p01.txt"});
        for (std::size_t i = 0; i < list.Count(); ++i)
            list.SetSelected(i, true);
        RunJobInFolder(list, files.path(), "p", 2, true, nullptr, nullptr, UndoStateFolder(),
                       JobMode::Resequence);
    }));
    ASSERT_EQ(files.Names().size(), 2u);
    std::string parked;
    for (const std::string& name : files.Names()) {
        if (IsParkedName(name))
            parked = name;
    }
    ASSERT_FALSE(parked.empty());

    WriteIni("q", 2);
    auto dlg = Open();
    QApplication::processEvents();  // no box: the record places the file
    EXPECT_EQ(RowNames(*dlg), (std::vector<std::string>{"p02.txt"}));
    EXPECT_TRUE(prompter.messages.empty());
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    ASSERT_GE(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Information);
    EXPECT_EQ(prompter.messages[0].text,
              ui::text::Q(ui::text::kParkedFilePlaced)
                  .arg(QString::fromStdString(parked), QStringLiteral("p01.txt")));
    EXPECT_EQ(files.Read("p01.txt"), "two");
    EXPECT_EQ(files.Read("q01.txt"), "one");
}

// A newline or a NUL pasted into the added name is refused with a box of
// its own, not the one about '/'.
TEST_F(DialogRunTest, ALineBreakInTheAddedNameIsRefusedForWhatItIs) {
    files.MakeFile("a.txt");
    WriteIni("p", 2);
    auto dlg = Open();
    auto* name = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_ADD_NAME));
    ASSERT_NE(name, nullptr);
    for (const QString& added :
         {QStringLiteral("p\nq"), QString(QStringLiteral("p%1q")).arg(QChar(0))}) {
        prompter.messages.clear();
        name->setText(added);
        dlg->OnClickSelectAll();
        dlg->RenumberSelectedFiles();
        EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt"}));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, ui::text::Q(ui::text::kAddedNameRefusedLineBreak));
    }
}

TEST_F(DialogRunTest, AnAddedNameWithASlashIsRefusedBeforeAnythingMoves) {
    files.MakeFile("a.txt");
    WriteIni("../x", 2);
    auto dlg = Open();
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"a.txt"}));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].kind, RecordingPrompter::Message::Warning);
    EXPECT_EQ(SelectedRowsOnScreen(*dlg), (std::vector<int>{0}));
}

// A name that is not valid UTF-8 shows with a replacement mark, and the run
// renames the file by its bytes.
TEST_F(DialogRunTest, ANameThatIsNotUtf8ShowsAMarkAndStillRenames) {
    const std::string name = "bad\xff\xfe.txt";
    files.MakeFile(name, "bytes");
    WriteIni("ok", 1);
    auto dlg = Open();
    const QString shown = dlg->listView()->model()->index(0, 0).data().toString();
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".txt"));
    dlg->OnClickSelectAll();
    dlg->RenumberSelectedFiles();
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"ok1.txt"}));
    EXPECT_EQ(files.Read("ok1.txt"), "bytes");
    EXPECT_TRUE(prompter.messages.empty());
}

}  // namespace
}  // namespace korimba::testing
