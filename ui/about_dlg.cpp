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
    setFixedSize(du.Size(159, 49));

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
    label(text::kVersion, du.Rect(39, 7, 63, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(du.Rect(120, 7, 32, 14));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setProperty("korimbaControlId", IDOK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    label(text::kCredit1, du.Rect(39, 19, 56, 8));
    label(text::kCredit2, du.Rect(39, 31, 60, 8));

    ok->setFocus(Qt::OtherFocusReason);
}

}  // namespace korimba::ui
