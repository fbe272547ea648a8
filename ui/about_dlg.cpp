#include "ui/about_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/dialog_font.h"
#include "ui/strings.h"

namespace korimba::ui {

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(text::Q(text::kAboutCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(DialogFont());
    const DialogUnits du{QFontMetrics(font())};

    // Template 100, in template order.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setGeometry(du.Rect(7, 16, 20, 20));
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const auto label = [&](const char* caption, QRect rect) {
        auto* widget = new QLabel(text::Q(caption), this);
        widget->setTextFormat(Qt::PlainText);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        widget->setGeometry(rect);
        return widget;
    };
    const QLabel* version = label(text::kVersion, du.Rect(39, 7, 63, 8));

    // The OK button keeps a gap of kGap to the version's text, wider in
    // this font than the template allows for: the button and the box's
    // right edge move over by what the text needs.
    constexpr int kGap = 4;
    const int shift = std::max(0, version->geometry().right() + 1 + du.X(kGap) - du.X(120));
    setFixedSize(du.X(159) + shift, du.Y(49));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(du.Rect(120, 7, 32, 14).translated(shift, 0));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setProperty("korimbaControlId", IDOK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    label(text::kCredit1, du.Rect(39, 19, 56, 8));
    label(text::kCredit2, du.Rect(39, 31, 60, 8));

    ok->setFocus(Qt::OtherFocusReason);
}

}  // namespace korimba::ui
