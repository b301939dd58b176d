// The program's translation for the user's locale is loaded when there is one, and Qt's own
// with it; without one, every text stays as written.
#include "platform/translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace tevra {
namespace {

const QString kFolder = QStringLiteral(TEVRA_TEST_TRANSLATIONS);

QString Loading() {
  return QCoreApplication::translate("tevra::TLoadNotice", "Loading %1 (%2)...");
}
QString Yes() {
  return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

class TranslationsTest : public ::testing::Test {
 protected:
  void TearDown() override { RemoveTranslations(); }
};

TEST_F(TranslationsTest, TheLocalesTranslationAndQtsOwnAreLoaded) {
  // A country's locale takes the translation of its language.
  const QStringList files = InstallTranslations(QLocale(QStringLiteral("de_AT")), kFolder);
  ASSERT_FALSE(files.isEmpty());
  EXPECT_EQ(QFileInfo(files[0]).fileName(), "tevra_de.qm");
  EXPECT_EQ(Loading(), QString::fromUtf8("Lade %1 (%2) \u2026"));
  const QString qt_de =
      QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
  if (QFileInfo::exists(qt_de)) {
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(Yes(), "&Ja");
  }
  RemoveTranslations();
  EXPECT_EQ(Loading(), "Loading %1 (%2)...");
}

TEST_F(TranslationsTest, WithoutATranslationOfItsOwnNothingChanges) {
  // Qt's French is not taken alone: the window would mix two languages.
  EXPECT_TRUE(InstallTranslations(QLocale(QStringLiteral("fr_FR")), kFolder).isEmpty());
  EXPECT_TRUE(
      InstallTranslations(QLocale(QStringLiteral("de_DE")), kFolder + "/missing").isEmpty());
  EXPECT_EQ(Loading(), "Loading %1 (%2)...");
  EXPECT_EQ(Yes(), "&Yes");
}

}  // namespace
}  // namespace tevra
