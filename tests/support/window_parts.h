// The main window's named parts, found by object name as a test (or a user's tool) finds them.
#pragma once

#include <QObject>

#include "app/main_window_widgets.h"

namespace tevra::test {

// Every widget of `window` by its given name (the History items and directory buttons by
// "HistoryItem<i>" and "DirButton<i>"); a part that is missing fails the test. Found once per
// window and kept with it.
const TMainWindowWidgets& Ui(QObject& window);

}  // namespace tevra::test
