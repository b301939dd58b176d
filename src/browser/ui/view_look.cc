/*
 * Gives a document browser its colours and fonts, and turns document bytes into text. Decoding
 * first tries UTF-8 and otherwise maps the bytes one by one, so bytes that are not UTF-8 still
 * yield text. ReadDocumentText and DecodeDocumentBytes are both built on DecodeDocumentToUtf8.
 */
#include "browser/ui/view_look.h"

#include <QFile>
#include <QFont>
#include <QPalette>
#include <QTextDocument>
#include <string>

#include <QStringDecoder>
#include "browser/ui/doc_browser.h"

namespace tevra {

namespace {

QString CssFamily(const QString& name) {
  QString escaped = name;
  // Backslashes are doubled first; the other way round, the one put before a quote would be
  // doubled too. A'B becomes 'A\'B'.
  escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), "\\'");
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace

// Call it before the HTML is set: Qt applies the default style sheet only to HTML inserted
// afterwards.
void ApplyLook(TDocBrowser& browser, const TViewLook& look, bool plain_text) {
  QPalette palette = browser.palette();
  palette.setColor(QPalette::Base, look.background);
  palette.setColor(QPalette::Text, look.font_color);
  palette.setColor(QPalette::Link, look.hot_spot_color);
  browser.setPalette(palette);
  QTextDocument* doc = browser.document();
  QFont font(plain_text ? look.pre_font_name : look.font_name);
  font.setPointSize(look.font_size > 0 ? look.font_size : 12);
  if (plain_text) font.setStyleHint(QFont::TypeWriter);
  doc->setDefaultFont(font);
  // Links take the application palette's colour unless a sheet says otherwise, and <pre> and
  // <code> a fixed font of Qt's choosing; the default sheet yields to the document's own.
  doc->setDefaultStyleSheet(
      QStringLiteral(
          "body { color: %1 } a { color: %2 } pre, code, tt, kbd, samp { font-family: %3 }")
          .arg(look.font_color.name(), look.hot_spot_color.name(), CssFamily(look.pre_font_name)));
}

std::string DecodeDocumentToUtf8(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return bytes.toStdString();
  static const char16_t kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  text.resize(bytes.size());
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Bytes 0x80 to 0x9F go through the table, so 0x85 takes kHigh[5]; the others keep their value
    // as the code point, so 0xE9 becomes U+00E9.
    out[i] = (c >= 0x80 && c < 0xA0) ? QChar(kHigh[c - 0x80]) : QChar(c);
  }
  return text.toStdString();
}

QString DecodeDocumentBytes(const QByteArray& bytes) {
  std::string utf8 = DecodeDocumentToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ReadDocumentText(const QString& path, bool* ok) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (ok) *ok = false;
    return {};
  }
  // An empty file also sets ok to true, which tells it from one that cannot be opened.
  if (ok) *ok = true;
  return DecodeDocumentBytes(file.readAll());
}

}  // namespace tevra
