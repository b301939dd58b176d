/*
 * Shortens text that does not fit its widget and moves the full wording into the tool tip. The
 * label decides afresh at every paint from its current width, while a button is cut once per call,
 * so its caption has to be set again after its width or font changes. Measuring and cutting a
 * button's caption use the same frame allowance.
 */
#include "platform/elided_text.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <algorithm>

namespace tevra {

QSize TElidedLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  return {fm.horizontalAdvance(QStringLiteral("M...")) + m.left() + m.right(),
          fm.height() + m.top() + m.bottom()};
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
  const QRect area = contentsRect();
  const QFontMetrics fm(font());
  const QString whole = text();
  // A text with line breaks goes to QLabel whole, whatever its width, because the shortening below
  // yields a single line.
  if (fm.horizontalAdvance(whole) <= area.width() || whole.contains(QLatin1Char('\n'))) {
    if (!toolTip().isEmpty()) setToolTip(QString());
    QLabel::paintEvent(event);
    return;
  }
  const QString shown = fm.elidedText(whole, Qt::ElideRight, area.width());
  if (toolTip() != whole) setToolTip(whole);
  QPainter painter(this);
  style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                        palette(), isEnabled(), shown, foregroundRole());
}

namespace {

// What the frame and the margins of the button take of its width.
int Chrome(const QAbstractButton& button) {
  int chrome = 0;
  if (qobject_cast<const QToolButton*>(&button) != nullptr) {
    QStyleOptionToolButton option;
    option.initFrom(&button);
    chrome = button.style()
                 ->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(0, 0), &button)
                 .width();
  } else {
    QStyleOptionButton option;
    option.initFrom(&button);
    chrome = button.style()
                 ->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), &button)
                 .width();
  }
  return chrome;
}

QString Plain(const QString& caption) {
  QString plain;
  for (int i = 0; i < caption.size(); ++i) {
    // The "&" is dropped and the character after it taken as it is: "&Open" gives "Open", "A && B"
    // gives "A & B". An "&" at the very end stays.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

}  // namespace

int CaptionWidth(const QAbstractButton& button, const QString& caption) {
  return Chrome(button) + QFontMetrics(button.font()).horizontalAdvance(Plain(caption));
}

void SetElidedCaption(QAbstractButton& button, const QString& caption, int width,
                      const QString& plain_tip) {
  const int chrome = Chrome(button);
  // With width 100 and chrome 24 the text gets 76 pixels; a width below the chrome gives 0, not a
  // negative room.
  const int room = std::max(0, width - chrome);
  const QFontMetrics fm(button.font());
  QString shown = caption;
  if (fm.horizontalAdvance(Plain(caption)) > room)
    shown = fm.elidedText(caption, Qt::ElideRight, room, Qt::TextShowMnemonic);
  button.setText(shown);
  button.setToolTip(shown == caption ? plain_tip : Plain(caption));
}

}  // namespace tevra
