#include "ui/digits_spin_box.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

namespace korimba::ui {

std::optional<int> ReadInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

QString DigitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

namespace {

// Hands `event` on through `deliver`, its committed text cut down to
// digits. The text being composed is shown, not entered, so it is left alone.
template <typename Deliver>
void DeliverFiltered(const QInputMethodEvent& event, Deliver&& deliver) {
    QInputMethodEvent filtered(event.preeditString(), event.attributes());
    filtered.setCommitString(DigitsOnly(event.commitString()), event.replacementStart(),
                             event.replacementLength());
    deliver(filtered);
}

// The widest text the field holds.
constexpr char16_t kWidestText[] = u"10";
// What a line edit keeps beside its text: 2 pixels on either side, and the
// cursor's pixel after it.
constexpr int kEditTextMargins = 2 * 2 + 1;

// The application's style, but with the arrows narrowed where the field
// would otherwise show "10" cut ("1(" or "0"): the edit takes from them what
// its text needs, and the field keeps its outer size.
class DigitsStyle final : public QProxyStyle {
  public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_SpinBox || widget == nullptr)
            return rect;
        const QRect field =
            QProxyStyle::subControlRect(control, option, SC_SpinBoxEditField, widget);
        const int needed =
            widget->fontMetrics().horizontalAdvance(QString::fromUtf16(kWidestText)) +
            kEditTextMargins;
        const int shift = needed - field.width();
        if (shift <= 0)
            return rect;
        switch (part) {
            case SC_SpinBoxEditField:
                return rect.adjusted(0, 0, shift, 0);
            case SC_SpinBoxUp:
            case SC_SpinBoxDown:
                return rect.adjusted(shift, 0, 0, 0);
            default:
                return rect;
        }
    }
};

}  // namespace

DigitsSpinBox::DigitsSpinBox(QWidget* parent) : QSpinBox(parent) {
    auto* style = new DigitsStyle;
    style->setParent(this);
    setStyle(style);
    // Input-method text can reach the edit itself too; it is filtered there
    // the same way.
    lineEdit()->installEventFilter(this);
}

QValidator::State DigitsSpinBox::validate(QString& /*input*/, int& /*pos*/) const {
    // Everything is let in; the dialog mends it at once.
    return QValidator::Acceptable;
}

int DigitsSpinBox::valueFromText(const QString& text) const {
    return std::clamp(ReadInt(text).value_or(0), minimum(), maximum());
}

void DigitsSpinBox::fixup(QString& /*input*/) const {
    // The text is always mended already; leave it as it stands.
}

void DigitsSpinBox::keyPressEvent(QKeyEvent* event) {
    // Only digits can be typed; editing keys, shortcuts (paste among them)
    // and the arrow keys go their usual way.
    const QString text = event->text();
    const bool typesCharacter =
        !text.isEmpty() && text.front().isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typesCharacter &&
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void DigitsSpinBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void DigitsSpinBox::inputMethodEvent(QInputMethodEvent* event) {
    if (DigitsOnly(event->commitString()) == event->commitString()) {
        QSpinBox::inputMethodEvent(event);
        return;
    }
    DeliverFiltered(*event,
                    [this](QInputMethodEvent& filtered) { QSpinBox::inputMethodEvent(&filtered); });
    event->accept();
}

bool DigitsSpinBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::InputMethod) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (DigitsOnly(im->commitString()) != im->commitString()) {
            DeliverFiltered(*im, [this](QInputMethodEvent& filtered) {
                QCoreApplication::sendEvent(lineEdit(), &filtered);
            });
            return true;
        }
    }
    return QSpinBox::eventFilter(watched, event);
}

}  // namespace korimba::ui
