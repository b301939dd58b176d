// Helpers that drive the document view as a user would.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <QWidget>

namespace tevra::test {

// The text browser whose document contains `text`, among the children of `root`.
QTextBrowser* BrowserWithText(QWidget* root, const QString& text);
// Clicks the link whose text contains `link_text` in any browser under `root`; false when no
// such link is shown.
bool ClickLink(QWidget* root, const QString& link_text);
// Moves the mouse over that link (or, with an empty text, to a point that holds no link).
bool HoverLink(QWidget* root, const QString& link_text);
QString FixturePath(const QString& name);  // tests/fixtures/view/<name>

}  // namespace tevra::test
