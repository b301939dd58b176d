// The program in the user's language: its own texts from tevra_<language>.qm in its
// translations folder, and with them Qt's own (standard buttons and choosers). Without a
// translation of its own for the locale, nothing is loaded, so the program does not mix its
// English with Qt's texts in another language.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace tevra {

// The folder of the program's translations, below `exe_dir` (with its trailing "/").
QString TranslationsFolder(const QString& exe_dir);

// Installs on the application the translation for `locale` found in `folder`, then Qt's from
// `qt_folder` (Qt's own translations folder when empty). Answers the files installed.
QStringList InstallTranslations(const QLocale& locale, const QString& folder,
                                const QString& qt_folder = QString());

// Removes what InstallTranslations installed.
void RemoveTranslations();

}  // namespace tevra
