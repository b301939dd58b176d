// Texts that must never widen their window (headings, captions from the settings): a label
// that shortens what does not fit with an ellipsis, and a button caption cut the same way.
// Either shows its whole text as its tool tip while it is shortened.
#pragma once

#include <QLabel>
#include <QString>

class QAbstractButton;

namespace tevra {

class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  // One line high and a few characters wide, whatever the text, so layouts may shrink it.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The width `button` needs to show `caption` whole.
int CaptionWidth(const QAbstractButton& button, const QString& caption);

// `caption` fitted into `width` pixels of `button` (its mnemonic "&" kept); the tool tip holds
// the whole caption while it is shortened, and `plain_tip` otherwise.
void SetElidedCaption(QAbstractButton& button, const QString& caption, int width,
                      const QString& plain_tip = QString());

}  // namespace tevra
