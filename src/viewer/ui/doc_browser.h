// TDocBrowser: the QTextBrowser of one frame. It never follows links itself: it reports the link
// under the mouse and the link activated with the address as written in the document, and loads
// pictures and stylesheets relative to its own document through the view's loaders.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <functional>

namespace tevra {

class TDocBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TDocBrowser(QWidget* parent = nullptr);

  // Directory (with a trailing "/") against which the document's relative addresses resolve.
  QString BaseDir() const { return base_dir_; }
  void SetBaseDir(const QString& dir) { base_dir_ = dir; }

  // Answers a resource request of the document: the picture or stylesheet named by `address`
  // (as Qt hands it over) relative to BaseDir(). Unset: nothing is loaded.
  std::function<QVariant(int type, const QUrl& address, const QString& base_dir)> ResourceLoader;

  // Maps an anchor address stored in the document to the address as written and its target.
  std::function<void(const QString& stored, QString& address, QString& target)> AnchorDecoder;

  // The link under the mouse, or the one Tab gave the keyboard focus; empty when it left.
  std::function<void(const QString& target, const QString& address)> OnCovered;
  std::function<void(const QString& target, const QString& address)> OnActivated;
  std::function<void()> OnFocused;
  // Esc pressed in the browser; true when it was used.
  std::function<bool()> OnEscape;
  // Ctrl with the wheel: steps up (> 0) or down; the view zooms every frame alike.
  std::function<void(int steps)> OnZoomWheel;

  QVariant loadResource(int type, const QUrl& name) override;
  // Forgets the link under the mouse and the one pressed, before another document is set.
  void ResetLinkState() {
    covered_.clear();
    pressed_link_.clear();
    keyboard_link_ = false;
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Decode(const QString& stored, QString& address, QString& target) const;
  void LinkActivated(const QUrl& url);
  void Cover(const QString& stored);

  QString base_dir_;
  QString covered_;             // stored address of the link under the mouse
  QString pressed_link_;        // stored address under the last mouse press
  bool keyboard_link_ = false;  // covered_ is the link Tab moved to, not one under the mouse
};

}  // namespace tevra
