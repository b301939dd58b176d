// The small bridges between the toolkit-free core (UTF-8 std::string) and Qt's QString, and the
// hourglass cursor of long operations.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QObject>
#include <QString>
#include <string>

namespace tevra {

// File names are bytes and need not be UTF-8. A byte that is not part of a valid UTF-8
// character becomes the lone surrogate U+DC00 + byte and turns back into that byte, so every
// name survives the way through Qt unchanged (a valid UTF-8 text never holds a surrogate).
namespace qt_text_detail {

// The length of the valid UTF-8 character at `i`, 0 when there is none.
inline size_t ValidUtf8At(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  unsigned code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace qt_text_detail

inline QString Qs(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = qt_text_detail::ValidUtf8At(text, i);
    if (length == 0) break;
    i += length;
  }
  if (i == text.size()) return QString::fromStdString(text);
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(i));
  while (i < text.size()) {
    const size_t length = qt_text_detail::ValidUtf8At(text, i);
    if (length == 0) {
      out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[i])));
      ++i;
    } else {
      out += QString::fromUtf8(text.data() + i, static_cast<qsizetype>(length));
      i += length;
    }
  }
  return out;
}

inline std::string Std(const QString& text) {
  const auto escaped = [](char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; };
  bool plain = true;
  for (qsizetype i = 0; i < text.size() && plain; ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;
    } else if (escaped(c)) {
      plain = false;
    }
  }
  if (plain) return text.toStdString();
  std::string out;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end) {
      const char16_t c = text[i].unicode();
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
          QChar::isLowSurrogate(text[i + 1].unicode())) {
        ++i;
        continue;
      }
      if (!escaped(c)) continue;
    }
    out += text.mid(start, i - start).toStdString();
    if (!end) out += static_cast<char>(text[i].unicode() - 0xDC00);
    start = i + 1;
  }
  return out;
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
