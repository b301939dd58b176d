// THTMLViewer: a single-frame HTML view for the search page's message pane and the preview of
// the viewer preferences. Same decoding, fonts and colours as TFrameViewer, no frames, no
// history.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace tevra {

class THTMLViewer : public QWidget {
  Q_OBJECT
 public:
  explicit THTMLViewer(QWidget* parent = nullptr);
  ~THTMLViewer() override;

  void LoadFromFile(const QString& file);  // throws TViewerError when missing
  void LoadFromString(const QString& html, const QString& base_dir = QString());
  QString CurrentFile() const;

  QString DefFontName() const;
  void SetDefFontName(const QString& name);
  QString DefPreFontName() const;
  void SetDefPreFontName(const QString& name);
  int DefFontSize() const;
  void SetDefFontSize(int points);
  QColor DefFontColor() const;
  void SetDefFontColor(const QColor& color);
  QColor DefHotSpotColor() const;
  void SetDefHotSpotColor(const QColor& color);
  QColor DefBackground() const;
  void SetDefBackground(const QColor& color);
  // "Use my colours for every page": the default colours replace the document's own.
  bool OwnColors() const;
  void SetOwnColors(bool on);

  std::function<void(const QString& target, const QString& url, bool& handled)>
      OnHotSpotTargetClick;

 private:
  struct TImpl;
  TImpl* d_;
};

}  // namespace tevra
