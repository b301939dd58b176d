// Widget tests run inside one application object, created before the first test and shown on
// the offscreen platform unless the environment names another.
#include <gtest/gtest.h>

#include "platform/application.h"

namespace {

class TAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tevra-test";
    static char* argv[] = {name, nullptr};
    app_ = new tevra::TApplication(argc, argv);
    app_->setApplicationDisplayName(QString());
    // An exception that escapes a handler fails the test that let it escape.
    app_->ReportEscapedError = [](const QString& text) {
      ADD_FAILURE() << "exception escaped a handler: " << text.toStdString();
    };
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  tevra::TApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

}  // namespace
