// The main window with its two navigation seams open to a test: while a list is attached,
// locations it would show and command words it would run are recorded there instead.
#pragma once

#include <QString>
#include <QStringList>

#include "app/tfm_platform.h"
#include "core/command_words.h"

namespace tevra::test {

class TRecordingWindow : public TFM_PlatForm {
 public:
  using TFM_PlatForm::TFM_PlatForm;

  QStringList* recorded_locations = nullptr;
  QStringList* recorded_words = nullptr;  // upper-cased; only words the window knows

  void OpenLocation(const QString& location) override {
    if (recorded_locations)
      recorded_locations->append(location);
    else
      TFM_PlatForm::OpenLocation(location);
  }
  bool RunCommandWord(const QString& word) override {
    if (!recorded_words) return TFM_PlatForm::RunCommandWord(word);
    if (!ParseCommandWord(word.toUpper().toStdString())) return false;
    recorded_words->append(word.toUpper());
    return true;
  }
};

}  // namespace tevra::test
