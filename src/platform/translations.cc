/*
 * Loads translators, installs them on the application and keeps them alive in one list shared by
 * installing and removing. The program's own translation goes first and decides whether Qt's is
 * tried at all.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <vector>

namespace tevra {
namespace {

// Owns the installed translators: Qt keeps only a pointer to each, so they must outlive their use
// by the application.
std::vector<std::unique_ptr<QTranslator>>& Installed() {
  static std::vector<std::unique_ptr<QTranslator>> translators;
  return translators;
}

// Loads the best match of `locale` for `name` from `folder` and installs it.
QString Install(const QLocale& locale, const QString& name, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, name, QStringLiteral("_"), folder)) return {};
  if (!QCoreApplication::installTranslator(translator.get())) return {};
  // Read before the translator moves into the list, since the local pointer is empty afterwards.
  const QString file = translator->filePath();
  Installed().push_back(std::move(translator));
  return file;
}

}  // namespace

QString TranslationsFolder(const QString& exe_dir) {
  return exe_dir + QStringLiteral("translations");
}

QStringList InstallTranslations(const QLocale& locale, const QString& folder,
                                const QString& qt_folder) {
  QStringList files;
  const QString own = Install(locale, QStringLiteral("tevra"), folder);
  if (own.isEmpty()) return files;
  files << own;
  const QString qt =
      Install(locale, QStringLiteral("qtbase"),
              qt_folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : qt_folder);
  if (!qt.isEmpty()) files << qt;
  return files;
}

void RemoveTranslations() {
  // Each translator is detached from the application before clear() destroys it.
  for (auto& translator : Installed()) QCoreApplication::removeTranslator(translator.get());
  Installed().clear();
}

}  // namespace tevra
