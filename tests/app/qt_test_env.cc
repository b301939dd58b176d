// Widget tests run inside one QApplication, created before the first test (offscreen).
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Google Test runs SetUp before the first test and TearDown after the last.
class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      // A platform named in the environment is kept.
      qputenv("QT_QPA_PLATFORM",
              qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
      // QApplication keeps references to argc and argv, so both must outlive it.
      static int argc = 1;
      static char name[] = "tevra-test";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
      app_->setApplicationDisplayName(QString());
    }
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

// Google Test takes ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
