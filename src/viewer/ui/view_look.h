// The look both viewers give documents that do not set their own: proportional and fixed font,
// font size, text, link and background colours; and the reading of a document file as text.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <string>

class QTextDocument;

namespace tevra {

class TDocBrowser;

struct TViewLook {
  QString font_name = QStringLiteral("Times New Roman");
  QString pre_font_name = QStringLiteral("Courier New");
  int font_size = 12;  // points
  QColor font_color = Qt::black;
  QColor hot_spot_color = Qt::blue;
  QColor background = QColor(0xF0, 0xF0, 0xF0);
  int zoom = 100;  // percent of the fonts' sizes
  // "Use my colours for every page": the look's text, link and background colours replace
  // those the document sets itself (attributes and stylesheets alike).
  bool own_colors = false;
};

// The zoom levels the zoom commands step through, in percent.
inline constexpr int kZoomLevels[] = {50, 67, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
// The next level up (`steps` > 0) or down from `zoom`, within the levels.
int StepZoom(int zoom, int steps);
// The default font of a document under the look, at its zoom.
QFont LookFont(const TViewLook& look, bool plain_text);

// Applies the look to a browser before its document is set; `plain_text` uses the fixed font.
void ApplyLook(TDocBrowser& browser, const TViewLook& look, bool plain_text);
// Gives the links and fixed-font text of a document just set the look's colour and font, where
// the document does not set its own; with `own_colors` every text, link and background colour.
// `from`: only the text from that position on, for a document that was added to.
void FinishLook(QTextDocument& doc, const TViewLook& look, int from = 0);

// For paper: the text colours "Use my colours for every page" gave a document go, so that light
// text chosen for a dark screen does not print pale on white.
void DropLookColors(QTextDocument& doc);

// The bytes of a document file decoded for display (declared charset, else UTF-8 when valid,
// else Windows-1252). Empty with `ok` false when the file cannot be read.
QString ReadDocumentText(const QString& path, bool* ok = nullptr);
QString DecodeDocumentBytes(const QByteArray& bytes);
std::string DecodeDocumentToUtf8(const QByteArray& bytes);

}  // namespace tevra
