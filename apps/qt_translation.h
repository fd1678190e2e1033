#pragma once
// Qt's own Chinese texts for its standard buttons and dialogs (确定, 取消,
// 打开 ...). Both programs call this once their application object exists;
// Korvel registers it as a pre-routine, since its application object is made
// inside run_program. The catalogue comes from Qt's translations folder
// (Debian package qt6-translations-l10n).

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs the zh_CN catalogue of Qt; false when no application object exists
// or the catalogue is missing (the buttons then stay in English).
inline bool install_qt_chinese_translation()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

// Dates, sizes and file types in Qt's own dialogs (the file dialog's columns)
// are written for Chinese (China), whatever the system's locale.
inline void use_chinese_locale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// The pre-routine form (void, no arguments) for qAddPreRoutine.
inline void install_qt_chinese_translation_routine()
{
    install_qt_chinese_translation();
}
