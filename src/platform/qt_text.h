// The small bridges between the toolkit-free core (UTF-8 std::string) and Qt's QString, and the
// hourglass cursor of long operations.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QObject>
#include <QString>
#include <string>

namespace tevra {

inline std::string Std(const QString& text) {
  return text.toStdString();
}
inline QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

// Gives a widget or action its given name (tests find it with findChild) and returns it.
template <typename W>
W* Named(W* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// Shows the hourglass for as long as it lives, restored also when the operation throws.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace tevra
