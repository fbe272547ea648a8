// The window in the language its environment asks for: run once per
// language environment (see tests/ui/CMakeLists.txt), each telling in
// KORIMBA_TEST_LANGUAGE which language it must give. The texts shown, every
// text fitting its control and its message box, Qt's own buttons, the
// number grouping and the font the labels actually get.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QXmlStreamReader>
#include <vector>

#include <unistd.h>

#include "core/folder/ordering.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/about_dlg.h"
#include "ui/box_text.h"
#include "ui/control_ids.h"
#include "ui/dialog_font.h"
#include "ui/digits_spin_box.h"
#include "ui/failure_text.h"
#include "ui/file_list_model.h"
#include "ui/language.h"
#include "ui/progress_dlg.h"
#include "ui/strings.h"

namespace korimba::testing {
namespace {

using ui::CRenameDlg;

QString ExpectedLanguage() {
    return qEnvironmentVariable("KORIMBA_TEST_LANGUAGE");
}

bool Japanese() {
    return ExpectedLanguage() == QStringLiteral("ja");
}

// Kana, kanji and the full- and half-width forms: what an English text
// never holds.
bool HasJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF01 && u <= 0xFF9F))
            return true;
    }
    return false;
}

// One text of the window, as the committed .ts files list it.
struct CatalogText {
    QString source;
    bool counted;  // a count goes in for %Ln
};

std::vector<CatalogText> Catalog() {
    QFile file(QStringLiteral(KORIMBA_TRANSLATIONS_DIR "/korimba_ja.ts"));
    std::vector<CatalogText> texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    bool counted = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QStringLiteral("message"))
            counted = xml.attributes().value(QStringLiteral("numerus")) == QStringLiteral("yes");
        else if (xml.name() == QStringLiteral("source"))
            texts.push_back({xml.readElementText(), counted});
    }
    return texts;
}

// `text` as the window shows it, for `count` where a count goes in.
QString Shown(const CatalogText& text, int count) {
    const QByteArray source = text.source.toUtf8();
    return QCoreApplication::translate(ui::text::kContext, source.constData(), nullptr,
                                       text.counted ? count : -1);
}

QString WithoutMnemonic(QString text) {
    return text.remove(u'&');
}

int Width(const QWidget& widget, const QString& text) {
    return widget.fontMetrics().horizontalAdvance(text);
}

QString TextOf(const QWidget* widget) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(widget))
        return WithoutMnemonic(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(widget))
        return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(widget))
        return g->title();
    return {};
}

// The dialog's controls that show a text, and every other control it has.
std::vector<QWidget*> Controls(const CRenameDlg& dlg) {
    std::vector<QWidget*> controls;
    for (QObject* child : dlg.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget->property("korimbaControlId").isValid() &&
            !widget->isHidden())
            controls.push_back(widget);
    }
    return controls;
}

class LanguageTest : public DialogTest {
  protected:
    void SetUp() override {
        ASSERT_FALSE(ExpectedLanguage().isEmpty()) << "KORIMBA_TEST_LANGUAGE is not set";
        ASSERT_FALSE(Catalog().empty()) << KORIMBA_TRANSLATIONS_DIR;
    }
};
using DigitsFieldTest = DialogTest;

TEST_F(LanguageTest, TheWindowSpeaksTheLanguageTheEnvironmentAsksFor) {
    const QStringList available = ui::AvailableLanguages();
    EXPECT_TRUE(available.contains(QStringLiteral("ja"))) << available.join(u' ').toStdString();
    EXPECT_TRUE(available.contains(QStringLiteral("en"))) << available.join(u' ').toStdString();
    EXPECT_EQ(ui::ChooseLanguage(ui::LocaleEnvironment::OfProcess(), available),
              ExpectedLanguage());

    // Every text: Japanese as written (the Japanese translation is empty),
    // or translated throughout.
    for (const CatalogText& text : Catalog()) {
        SCOPED_TRACE(text.source.toStdString());
        const QString shown = Shown(text, 2);
        if (Japanese()) {
            EXPECT_EQ(shown,
                      QString(text.source).replace(QStringLiteral("%Ln"), QStringLiteral("2")));
        } else {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_FALSE(HasJapanese(shown)) << shown.toStdString();
        }
    }

    WriteIni();
    auto dlg = Open();
    EXPECT_EQ(TextOf(dlg->GetDlgItem(IDOK)),
              Japanese() ? QStringLiteral("実行") : QStringLiteral("Rename"));
    // Screen readers say a label's text without its colon.
    EXPECT_EQ(dlg->GetDlgItem(IDC_ADD_NAME)->accessibleName(),
              Japanese() ? QStringLiteral("付加ファイル名") : QStringLiteral("Added name"));
    for (const QWidget* control : Controls(*dlg)) {
        const QString text = TextOf(control);
        if (!Japanese()) {
            EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
        }
    }

    // Counts grouped as the window's language groups them, in the boxes
    // and in the progress window alike.
    EXPECT_TRUE(ui::text::N(ui::text::kRunCancelled, 57020).contains(QStringLiteral("57,020")));
    ui::ProgressDlg progress(dlg.get());
    progress.Show(ui::WorkKind::Listing, {57020, 0, {}}, false);
    EXPECT_EQ(progress.countText(),
              Japanese() ? QStringLiteral("57,020 件") : QStringLiteral("57,020 files"));
    progress.Show(ui::WorkKind::Renaming, {1234, 57020, "a.jpg"}, false);
    EXPECT_EQ(progress.countText(), Japanese() ? QStringLiteral("1,234 / 57,020 件")
                                               : QStringLiteral("1,234 of 57,020 files"));
    progress.Show(ui::WorkKind::Renaming, {0, 1, "a.jpg"}, false);
    EXPECT_EQ(progress.countText(),
              Japanese() ? QStringLiteral("0 / 1 件") : QStringLiteral("0 of 1 file"));
}

// Every label and button text fits its control in the dialog's font; a
// label or radio button that widens to its text keeps to free space. The
// dialog, the digits field and the About box's labels keep their sizes.
TEST_F(LanguageTest, EveryTextFitsItsControl) {
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const ui::DialogUnits du{QFontMetrics(dlg->font())};
    EXPECT_EQ(dlg->size(), du.Size(319, 223));
    EXPECT_EQ(dlg->GetDlgItem(IDC_DIGITS)->size(), du.Size(22, 12));
    const int buttonMargin = dlg->style()->pixelMetric(QStyle::PM_ButtonMargin);

    const std::vector<QWidget*> controls = Controls(*dlg);
    const auto* group = dlg->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    for (QWidget* control : controls) {
        const QString text = TextOf(control);
        if (text.isEmpty())
            continue;
        SCOPED_TRACE(text.toStdString());
        const QRect rect = control->geometry();
        EXPECT_TRUE(dlg->rect().contains(rect));
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_LE(Width(*button, text) + 2 * buttonMargin, rect.width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            const QRect room =
                radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            EXPECT_LE(Width(*radio, text), room.width());
            EXPECT_TRUE(group->geometry().contains(rect));
        } else if (qobject_cast<QGroupBox*>(control) != nullptr) {
            EXPECT_LE(Width(*control, text) + du.X(8), rect.width());
        } else {
            EXPECT_LE(Width(*control, text), rect.width());
        }
        // Nothing that widened runs into another control (the radio buttons
        // stand inside their group).
        for (const QWidget* other : controls) {
            if (other == control || other == group || control == group)
                continue;
            EXPECT_FALSE(rect.intersects(other->geometry())) << TextOf(other).toStdString();
        }
    }

    // The About box: each label fits, and none touches the OK button.
    bool looked = false;
    prompter.onModal = [&](QDialog& about) {
        looked = true;
        about.show();
        const auto* ok = about.findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(about.height(), du.Y(49));
        EXPECT_GE(about.width(), du.X(159));
        EXPECT_LE(ok->geometry().right(), about.width() - du.X(7));
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;  // the icon
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(Width(*label, label->text()), label->width());
            EXPECT_TRUE(about.rect().contains(label->geometry()));
            // A gap between the text and the button, not a touch.
            EXPECT_FALSE(label->geometry().adjusted(0, 0, du.X(2), 0).intersects(ok->geometry()));
        }
    };
    dlg->ShowAboutBox();
    EXPECT_TRUE(looked);

    // The progress window: every heading and its button.
    ui::ProgressDlg progress(dlg.get());
    progress.show();
    for (const ui::WorkKind kind :
         {ui::WorkKind::Renaming, ui::WorkKind::Undoing, ui::WorkKind::Listing}) {
        for (const bool stopping : {false, true}) {
            progress.Show(kind, {57020, 57020, "a.jpg"}, stopping);
            QApplication::processEvents();
            for (const QLabel* label : progress.findChildren<QLabel*>()) {
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_LE(Width(*label, label->text()), label->width());
            }
        }
    }
    const QPushButton* cancel = progress.cancelButton();
    EXPECT_LE(Width(*cancel, WithoutMnemonic(cancel->text())) + 2 * buttonMargin, cancel->width());
}

// Qt's own texts follow the window's: はい / いいえ under Japanese texts,
// Yes / No under English ones.
TEST_F(LanguageTest, QtsStandardButtonsSpeakTheWindowsLanguage) {
    const auto box = ui::MakeMessageBox(QMessageBox::Question, QStringLiteral("Korimba"),
                                        ui::text::Q(ui::text::kCloseDuringWork),
                                        QMessageBox::Yes | QMessageBox::No, nullptr);
    const QString yes = WithoutMnemonic(box->button(QMessageBox::Yes)->text());
    const QString no = WithoutMnemonic(box->button(QMessageBox::No)->text());
    if (Japanese()) {
        EXPECT_TRUE(yes.startsWith(QStringLiteral("はい"))) << yes.toStdString();
        EXPECT_TRUE(no.startsWith(QStringLiteral("いいえ"))) << no.toStdString();
    } else {
        EXPECT_EQ(yes, QStringLiteral("Yes"));
        EXPECT_EQ(no, QStringLiteral("No"));
    }
}

// The font labels actually get: in Japanese IPA P Gothic, found by
// whichever of its names fontconfig gives under this locale; in another
// language the desktop's own font (its "…" is not the centred "⋯" of a
// Japanese font); never a fixed-pitch one; and a message box's the same.
TEST_F(LanguageTest, LabelsAndBoxesGetTheDialogFont) {
    QStringList names = {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")};
    int pointSize = ui::kDialogFontPointSize;
    if (!Japanese()) {
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        names = {QFontInfo(desktop).family()};
        pointSize = QFontInfo(desktop).pointSize();
    }
    bool installed = false;
    for (const QString& name : names)
        installed = installed || QFontDatabase::families().contains(name);
    if (!installed)
        GTEST_SKIP() << "IPA P Gothic is not installed (Debian package fonts-ipafont-gothic)";

    WriteIni();
    auto dlg = Open();
    std::vector<const QWidget*> shown;
    for (const QLabel* label : dlg->findChildren<QLabel*>())
        shown.push_back(label);
    const auto box = ui::MakeMessageBox(QMessageBox::Warning, QStringLiteral("Korimba"),
                                        ui::text::Q(ui::text::kSameName), QMessageBox::Ok, nullptr);
    box->show();
    shown.push_back(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    ASSERT_GT(shown.size(), 4u);
    for (const QWidget* widget : shown) {
        ASSERT_NE(widget, nullptr);
        const QFontInfo info(widget->font());
        SCOPED_TRACE(TextOf(widget).toStdString());
        EXPECT_TRUE(names.contains(info.family())) << info.family().toStdString();
        EXPECT_FALSE(info.fixedPitch());
        EXPECT_EQ(info.pointSize(), pointSize);
    }
}

// Qt breaks a line wider than its box between any two kana: every box text
// carries its own breaks, and no line of it, with the widest names and
// reasons put in, is wider than the box shows.
TEST_F(LanguageTest, NoBoxTextBreaksAnywhereButWhereItSays) {
    const QString longName =
        QString::fromUtf8("夏休みの写真_") + QString(200, u'x') + QStringLiteral(".jpg");
    QStringList reasons;
    for (const char* reason :
         {ui::text::kReasonExists, ui::text::kReasonFolderExists, ui::text::kReasonDenied,
          ui::text::kReasonTooLong, ui::text::kReasonReadOnly, ui::text::kReasonNoSpace,
          ui::text::kReasonNotTheFile, ui::text::kReasonGone, ui::text::kReasonOldNameTaken})
        reasons << ui::text::Q(reason);
    QString widestReason;
    for (const QString& reason : reasons) {
        if (QFontMetrics(ui::DialogFont()).horizontalAdvance(reason) >
            QFontMetrics(ui::DialogFont()).horizontalAdvance(widestReason))
            widestReason = reason;
    }

    QStringList texts;
    for (const CatalogText& text : Catalog()) {
        for (const int count : {1, 57020}) {
            QString pattern = Shown(text, count);
            if (pattern.contains(QStringLiteral("%2")))
                pattern = pattern.arg(ui::NameForLine(pattern, longName), widestReason);
            else if (pattern.contains(QStringLiteral("%1")))
                pattern = pattern.arg(ui::NameForLine(pattern, longName));
            texts << pattern;
        }
    }
    // The failure list, of long names and every reason.
    std::vector<ui::FailedMove> failures;
    for (const QString& reason : reasons)
        failures.push_back({longName.toStdString(), longName.toStdString(), reason});
    failures.push_back({"a.jpg", "b.jpg", widestReason});
    texts << ui::BuildFailureList(ui::text::Q(ui::text::kMovesFailed), failures).summary;

    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto box = ui::MakeMessageBox(QMessageBox::Warning, QStringLiteral("Korimba"), text,
                                            QMessageBox::Ok, nullptr);
        box->show();
        QApplication::processEvents();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        for (const QString& line : text.split(u'\n'))
            EXPECT_LE(Width(*label, line), label->contentsRect().width()) << line.toStdString();
    }
}

// A name cut in a failure box ends in an ellipsis; the details hold it
// whole.
TEST_F(LanguageTest, ANameCutInAFailureBoxEndsInAnEllipsis) {
    const std::string longName = "IMG_" + std::string(120, '7') + ".jpg";
    const ui::FailureList list =
        ui::BuildFailureList(ui::text::Q(ui::text::kMovesFailed),
                             {{longName, "photo0001.jpg", ui::text::Q(ui::text::kReasonExists)}});
    const QString line = list.summary.split(u'\n')[2];
    EXPECT_TRUE(line.contains(QStringLiteral("… → photo0001.jpg:"))) << line.toStdString();
    EXPECT_TRUE(list.details.startsWith(QString::fromStdString(longName) +
                                        QStringLiteral(" → photo0001.jpg: ")))
        << list.details.toStdString();
}

// The controls whose words a translation shortens to fit the fixed layout
// carry the full words in their tooltips, in the window's language.
TEST_F(LanguageTest, ShortenedControlsCarryTheirFullWordsInATooltip) {
    WriteIni();
    auto dlg = Open();
    for (const int id :
         {IDC_BROWSE, IDC_ASCENDING, IDC_DESCENDING, IDC_SELECT_ALL, IDC_DESELECT_ALL}) {
        const QWidget* control = dlg->GetDlgItem(id);
        ASSERT_NE(control, nullptr);
        const QString tip = control->toolTip();
        SCOPED_TRACE(TextOf(control).toStdString());
        EXPECT_GT(tip.size(), TextOf(control).size()) << tip.toStdString();
        EXPECT_EQ(HasJapanese(tip), Japanese()) << tip.toStdString();
    }
}

// The Size and Date columns show their texts whole: a Size of 13 digits
// and a Date in the widest digits, in the list's font and in that font at
// twice its size (a desktop at twice the scale); the list keeps its size.
TEST_F(LanguageTest, TheSizeAndDateTextsFitTheirColumns) {
    files.MakeFile("a.jpg", "a");
    files.MakeFile("big.bin", "");
    // 9 TB without its blocks, where the file system allows a file that big.
    const bool sparse = truncate((files / "big.bin").c_str(), 9'999'999'999'999) == 0;
    WriteIni();
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ui::FileListView* view = dlg->listView();
    const QSize listSize = view->size();
    const QFont font = view->font();
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        QFont scaled = font;
        scaled.setPointSizeF(font.pointSizeF() * scale);
        view->setFont(scaled);
        view->ApplyColumnWidths(dlg->fileList());
        // The rows as the list draws them.
        for (const int column : {kColumnSize, kColumnDate})
            EXPECT_LE(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                      view->columnWidth(column))
                << column;
        if (sparse) {
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, kColumnFile), Qt::DisplayRole,
                                     QStringLiteral("big.bin"), 1, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            const QString size = found[0].siblingAtColumn(kColumnSize).data().toString();
            EXPECT_EQ(size.size(), 13) << size.toStdString();
        }
        // Any date, in any digits.
        const QFontMetrics metrics(scaled);
        const int margins =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            QString date = QStringLiteral("00/00/00 00:00:00");
            date.replace(u'0', QChar(digit));
            EXPECT_LE(metrics.horizontalAdvance(date) + margins, view->columnWidth(kColumnDate))
                << date.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(QString(13, QChar(digit))) + margins,
                      view->columnWidth(kColumnSize));
        }
        EXPECT_EQ(view->size(), listSize);
    }
}

// The digits field set to 10 shows both digits whole, in the dialog's font,
// at its template size (run at scale 1 and, as ui.Scale2, at scale 2).
TEST_F(DigitsFieldTest, TenShowsWhole) {
    WriteIni("", 10);
    auto dlg = Open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* digits = qobject_cast<ui::DigitsSpinBox*>(dlg->GetDlgItem(IDC_DIGITS));
    ASSERT_NE(digits, nullptr);
    QLineEdit* edit = digits->edit();
    ASSERT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(QFontInfo(edit->font()).family(), QFontInfo(dlg->font()).family());
    const ui::DialogUnits du{QFontMetrics(dlg->font())};
    EXPECT_EQ(digits->size(), du.Size(22, 12));

    // The edit scrolls its text where it does not fit: then the cursor
    // before the 1 and the cursor after the 0 are not "10" apart, or one of
    // them is outside the edit.
    const auto cursorAt = [&](int position) {
        edit->setCursorPosition(position);
        edit->repaint();
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    const int before = cursorAt(0);
    const int after = cursorAt(2);
    EXPECT_EQ(after - before, edit->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    EXPECT_GE(before, 0);
    EXPECT_LE(after, edit->width());
    EXPECT_EQ(cursorAt(0), before) << "the edit scrolled";
}

}  // namespace
}  // namespace korimba::testing
