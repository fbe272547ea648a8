// The window's language. Its texts are written in Japanese; every other
// language is a translation compiled into the program (ui/translations).
// The language is chosen from the environment as gettext chooses one, and
// English stands in wherever the user's languages have no translation.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <string>

namespace korimba::ui {

// The language the texts are written in, and the one shown where no
// language the user wants has a translation.
inline constexpr char kSourceLanguage[] = "ja";
inline constexpr char kFallbackLanguage[] = "en";

// The variables gettext reads the user's languages from (unset and empty
// alike are empty).
struct LocaleEnvironment {
    std::string lcAll;
    std::string lcMessages;
    std::string lang;
    std::string language;  // LANGUAGE: a list such as "de:en"

    static LocaleEnvironment OfProcess();
};

// The languages the user wants, in turn: LANGUAGE's entries, then the
// messages' locale (LC_ALL, else LC_MESSAGES, else LANG), each without its
// codeset and modifier ("de_DE.UTF-8@euro" is "de_DE"). Empty where that
// locale is C or POSIX (also C.UTF-8, or nothing set): there the program's
// own texts are shown whatever LANGUAGE says.
QStringList WantedLanguages(const LocaleEnvironment& env);

// The language the window shows: the first wanted language that
// `available` (translations by name, "pt_BR" or "en") holds, as itself or by
// its language alone ("en_GB" finds "en"); the source language where none is
// wanted; else the fallback language.
QString ChooseLanguage(const LocaleEnvironment& env, const QStringList& available);

// The translations compiled into the program, by name ("ja", "en").
QStringList AvailableLanguages();

// While it lives, the application shows the language chosen from `env`: its
// translation of the window's texts, Qt's own texts (standard buttons such as
// Yes and No) in that language where Qt has them, and numbers grouped as
// that language groups them. Made once, right after the QApplication.
class WindowLanguage {
  public:
    explicit WindowLanguage(const LocaleEnvironment& env = LocaleEnvironment::OfProcess());
    ~WindowLanguage();
    WindowLanguage(const WindowLanguage&) = delete;
    WindowLanguage& operator=(const WindowLanguage&) = delete;

    // "ja", "en", ...
    const QString& name() const { return name_; }

  private:
    QString name_;
    QLocale previousLocale_;
    std::unique_ptr<QTranslator> own_;
    std::unique_ptr<QTranslator> qt_;
};

}  // namespace korimba::ui
