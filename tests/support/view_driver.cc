/*
 * Finds links and text in the browsers on show and sends them real mouse events. ClickLink and
 * HoverLink share FindLink, which scrolls the link into view and gives a point over it in viewport
 * coordinates. Hidden browsers are passed over.
 */
#include "support/view_driver.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>

namespace tevra::test {

namespace {

// The browser and a point on the viewport over the link whose text contains `text`.
QTextBrowser* FindLink(QWidget* root, const QString& text, QPoint& point) {
  for (QTextBrowser* browser : root->findChildren<QTextBrowser*>()) {
    if (!browser->isVisible()) continue;
    QTextDocument* doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment fragment = it.fragment();
        // The text is sought in one fragment at a time, so a link whose words differ in format is
        // found only by words that share one format.
        if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref().isEmpty() ||
            !fragment.text().contains(text))
          continue;
        QTextCursor cursor(doc);
        // One character into the link: for a fragment at 40 the caret goes to 41, since at 40 it
        // would stand on the border with the text before it.
        cursor.setPosition(fragment.position() + 1);
        browser->setTextCursor(cursor);
        browser->ensureCursorVisible();
        // Taken after the scrolling, because cursorRect is relative to what the viewport shows.
        point = browser->cursorRect(cursor).center();
        return browser;
      }
    }
  }
  return nullptr;
}

}  // namespace

QTextBrowser* BrowserWithText(QWidget* root, const QString& text) {
  for (QTextBrowser* browser : root->findChildren<QTextBrowser*>())
    if (browser->isVisible() && browser->toPlainText().contains(text)) return browser;
  return nullptr;
}

bool ClickLink(QWidget* root, const QString& link_text) {
  QPoint point;
  QTextBrowser* browser = FindLink(root, link_text, point);
  if (!browser) return false;
  QTest::mouseMove(browser->viewport(), point);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  return true;
}

bool HoverLink(QWidget* root, const QString& link_text) {
  QPoint point;
  QTextBrowser* browser = FindLink(root, link_text, point);
  if (!browser) return false;
  QTest::mouseMove(browser->viewport(), point);
  return true;
}

QString FixturePath(const QString& name) {
  return QStringLiteral(TEVRA_FIXTURES "/view/") + name;
}

}  // namespace tevra::test
