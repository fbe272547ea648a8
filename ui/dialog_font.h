// The dialogs' font and the dialog units that every position and size of
// their layouts is written in.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace korimba::ui {

// The families the dialogs are drawn in, the first installed: IPA P Gothic,
// a proportional Gothic with every Japanese glyph the dialogs show, by each
// of its names (fontconfig lists a font under the name of the locale's
// language: IPA Pゴシック under a Japanese locale, IPAPGothic elsewhere);
// else Noto Sans CJK JP, the other Japanese font the package recommends.
inline constexpr const char* kDialogFontFamilies[] = {"IPAPGothic", "IPA Pゴシック",
                                                      "Noto Sans CJK JP"};
inline constexpr int kDialogFontPointSize = 9;

// The dialogs' font for a window in Japanese (`japanese`) or another
// language. For Japanese: the first of kDialogFontFamilies that `families` (the families
// installed, by any name) holds, 9 point, otherwise the system's general
// font at 9 point, so the dialogs open on a machine without them too. For
// any other language: the desktop's own UI font as it is (where that is a
// fixed-pitch one, a sans serif of its size).
QFont DialogFont(const QStringList& families, bool japanese);
// The same for the window's language (the default QLocale, which
// WindowLanguage sets) against the fonts installed on this machine.
QFont DialogFont();

// Dialog units of a font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFontMetrics& metrics)
        : charWidth_(metrics.averageCharWidth()), charHeight_(metrics.height()) {}
    DialogUnits(int charWidth, int charHeight) : charWidth_(charWidth), charHeight_(charHeight) {}

    int X(int units) const { return Scale(units, charWidth_, 4); }
    int Y(int units) const { return Scale(units, charHeight_, 8); }
    // A rectangle given as x, y, width and height in dialog units.
    QRect Rect(int x, int y, int width, int height) const {
        return {X(x), Y(y), X(width), Y(height)};
    }
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }

  private:
    // units * base / divisor, rounded to the nearest pixel.
    static int Scale(int units, int base, int divisor) {
        return (units * base * 2 + divisor) / (divisor * 2);
    }
    int charWidth_;
    int charHeight_;
};

}  // namespace korimba::ui
