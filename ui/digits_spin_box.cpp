#include "ui/digits_spin_box.h"

#include <QKeyEvent>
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

DigitsSpinBox::DigitsSpinBox(QWidget* parent) : QSpinBox(parent) {}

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
    QSpinBox::keyPressEvent(event);
}

}  // namespace korimba::ui
