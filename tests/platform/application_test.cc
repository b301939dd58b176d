// An exception that escapes a handler is reported and the program goes on.
#include "platform/application.h"

#include <QTimer>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(ApplicationTest, AnExceptionThatEscapesAHandlerIsReportedAndTheEventLoopGoesOn) {
  // The test program has to run on a TApplication; with a plain QCoreApplication the cast gives
  // null and the test ends here.
  auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  // The application outlives this test, so its handler is put back before `reported` goes out of
  // scope.
  const auto keep = app->ReportEscapedError;
  QStringList reported;
  app->ReportEscapedError = [&reported](const QString& text) { reported << text; };
  bool after = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("Unable to write to /x/TEVRA.INI"); });
  // An int carries no text, so the report falls back to "Unknown error".
  QTimer::singleShot(0, [] { throw 42; });
  QTimer::singleShot(0, [&after] { after = true; });
  // Five rounds at most, so a lost timer fails the test instead of hanging it.
  for (int i = 0; i < 5 && !after; ++i) QCoreApplication::processEvents();
  app->ReportEscapedError = keep;
  EXPECT_EQ(reported, QStringList({"Unable to write to /x/TEVRA.INI", "Unknown error"}));
  EXPECT_TRUE(after);
}

TEST(ApplicationTest, AReportThatThrowsItselfIsNotRepeated) {
  auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  const auto keep = app->ReportEscapedError;
  int reports = 0;
  app->ReportEscapedError = [&reports](const QString&) {
    // Counted before the throw; reporting the second exception in turn would make the count 2 or
    // more.
    ++reports;
    throw std::runtime_error("the report failed too");
  };
  bool after = false;
  QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
  QTimer::singleShot(0, [&after] { after = true; });
  for (int i = 0; i < 5 && !after; ++i) QCoreApplication::processEvents();
  app->ReportEscapedError = keep;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace tevra
