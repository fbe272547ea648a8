/*
 * Chooses the window's language from the locale variables and installs the translations for it.
 * WantedLanguages puts the user's languages in order, ChooseLanguage matches them against the
 * translations compiled in, and WindowLanguage loads the result and undoes it when destroyed.
 * Installing a translator needs the application object, so a WindowLanguage must be created after
 * it and destroyed before it.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <cstdlib>

namespace korimba::ui {

namespace {

// An unset variable reads as empty, since a std::string must not be made from a null pointer.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "de_DE.UTF-8@euro" -> "de_DE".
QString WithoutCodesetAndModifier(const std::string& locale) {
    return QString::fromStdString(locale.substr(0, locale.find_first_of(".@")));
}

// The C locale by any of its names: C, POSIX, C.UTF-8, ...
bool IsCLocale(const std::string& locale) {
    const QString name = WithoutCodesetAndModifier(locale);
    return name.isEmpty() || name == u"C" || name == u"POSIX";
}

// Where the window's translations are compiled in (qt_add_translations).
constexpr char kTranslations[] = ":/i18n";
constexpr char kPrefix[] = "korimba_";

}  // namespace

LocaleEnvironment LocaleEnvironment::OfProcess() {
    return {Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG"), Variable("LANGUAGE")};
}

QStringList WantedLanguages(const LocaleEnvironment& env) {
    const std::string& locale = !env.lcAll.empty()        ? env.lcAll
                                : !env.lcMessages.empty() ? env.lcMessages
                                                          : env.lang;
    // Under the C locale LANGUAGE is not looked at, and the empty list tells ChooseLanguage to use
    // the source language.
    if (IsCLocale(locale))
        return {};
    QStringList wanted;
    for (const QString& entry :
         QString::fromStdString(env.language).split(u':', Qt::SkipEmptyParts)) {
        const QString name = WithoutCodesetAndModifier(entry.toStdString());
        if (!name.isEmpty() && !IsCLocale(name.toStdString()))
            wanted << name;
    }
    // The locale itself comes last: LANGUAGE "de:fr" with LANG "en_US.UTF-8" gives de, fr, en_US.
    wanted << WithoutCodesetAndModifier(locale);
    return wanted;
}

QString ChooseLanguage(const LocaleEnvironment& env, const QStringList& available) {
    const QStringList wanted = WantedLanguages(env);
    if (wanted.isEmpty())
        return QString::fromLatin1(kSourceLanguage);
    for (const QString& name : wanted) {
        if (available.contains(name))
            return name;
        // The bare language is tried before the next wanted name, so with pt and de available,
        // "pt_BR:de" gives pt.
        const QString language = name.section(u'_', 0, 0);
        if (available.contains(language))
            return language;
    }
    return QString::fromLatin1(kFallbackLanguage);
}

QStringList AvailableLanguages() {
    QStringList names;
    const QDir folder(QString::fromLatin1(kTranslations));
    const QString prefix = QString::fromLatin1(kPrefix);
    // "korimba_de.qm" loses its 8-character prefix and the 3 characters of ".qm", which leaves
    // "de".
    for (const QString& file : folder.entryList({prefix + QStringLiteral("*.qm")}, QDir::Files))
        names << file.mid(prefix.size()).chopped(3);
    return names;
}

WindowLanguage::WindowLanguage(const LocaleEnvironment& env)
    : name_(ChooseLanguage(env, AvailableLanguages())) {
    // The window's texts: the source language's translation is empty, so a
    // list such as ja:en stops at Japanese.
    own_ = std::make_unique<QTranslator>();
    if (own_->load(QString::fromLatin1(kPrefix) + name_, QString::fromLatin1(kTranslations)))
        QCoreApplication::installTranslator(own_.get());
    // Qt's own texts, from Debian's qt6-translations-l10n where installed.
    qt_ = std::make_unique<QTranslator>();
    // load() also tries shorter names, so "qtbase_de_AT" can find "qtbase_de". If nothing is
    // found, Qt's texts stay in English.
    if (qt_->load(QStringLiteral("qtbase_") + name_,
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt_.get());
    // Affects QLocale objects made by default from here on, and so how they write numbers and
    // dates.
    QLocale::setDefault(QLocale(name_));
}

WindowLanguage::~WindowLanguage() {
    QCoreApplication::removeTranslator(qt_.get());
    QCoreApplication::removeTranslator(own_.get());
    QLocale::setDefault(previousLocale_);
}

}  // namespace korimba::ui
