// Searches end on the window's thread after their results page was written on others: a test
// that starts one waits here for its end, the window answering its events meanwhile.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "search/ui/search_controller.h"

namespace tevra::test {

// True once the search has ended; false when it runs on after `timeout_ms`.
inline bool WaitForSearch(const TSearchController& controller, int timeout_ms = 20000) {
  QDeadlineTimer deadline(timeout_ms);
  while (controller.Searching() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return !controller.Searching();
}

}  // namespace tevra::test
