// The digits field: an edit with up and down arrows holding the number of
// digits, 1 to 10.
#pragma once

#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <optional>

namespace korimba::ui {

// The number a text reads as: optional blanks, an optional minus sign and
// decimal digits up to the end of the text. nullopt for anything else (the
// empty text, letters, a number out of the int range).
std::optional<int> ReadInt(const QString& text);

// A spin box whose text the dialog holds to 1..10 itself (see
// CRenameDlg::OnChangeDigits): every text reaches the edit, so deleting the
// last digit or typing one digit too many can be mended into 1 or 10 instead
// of being refused. Keys that would type anything but a digit are refused,
// and so are the characters of input-method text that are not digits (a
// full-width digit among them); pasted text goes in and is mended. Up and
// Down and the arrow buttons step the number; Page Up, Page Down and the
// mouse wheel change nothing, as in a number-only edit.
class DigitsSpinBox final : public QSpinBox {
    Q_OBJECT
  public:
    explicit DigitsSpinBox(QWidget* parent);

    QLineEdit* edit() const { return lineEdit(); }
    // The number the edit's text reads as (signed), 0 where it reads as
    // none: the value the dialog holds to 1..10, and runs and saves with.
    int TextValue() const { return ReadInt(edit()->text()).value_or(0); }
    // Writes `value` into the edit as its text.
    void SetTextValue(int value) { edit()->setText(QString::number(value)); }

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// `text` with every character but the ASCII digits left out.
QString DigitsOnly(const QString& text);

}  // namespace korimba::ui
