/*
 * Checks the file filter conversion, the scripted prompts that answer from a queue, and the real
 * font chooser. The chooser is modal and blocks its caller, so ChooseWith queues a timer first; it
 * fires inside the dialog's own event loop, lets the test inspect or change the controls, and then
 * accepts. The test afterwards compares the answer with its request.
 */
#include "platform/prompts.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(QtFilterFromPairsTest, PairsBecomeQtFilters) {
  // Label and patterns alternate between the bars. Semicolons inside a pattern list become blanks,
  // and the finished filters are joined by two semicolons.
  EXPECT_EQ(QtFilterFromPairs("HTML Files|*.htm;*.html|All files|*.*"),
            "HTML Files (*.htm *.html);;All files (*.*)");
  // A label that shows its patterns already gets them in Qt's form.
  EXPECT_EQ(QtFilterFromPairs("Text (*.txt;*.asc)|*.txt;*.asc"), "Text (*.txt *.asc)");
  EXPECT_EQ(QtFilterFromPairs(""), "");
  // A label without patterns makes no filter, so the result is as empty as for empty input.
  EXPECT_EQ(QtFilterFromPairs("Lonely label"), "");
}

TEST(ScriptedPromptsTest, RecordsQuestionsAndAnswersFromTheQueue) {
  TScriptedPrompts p;
  // Answers are used up in call order, so each must fit its call: the result for Message, then the
  // path for OpenFile.
  p.answers = {TMsgResult::Yes, QString("/chosen.htm")};
  EXPECT_EQ(p.Message(nullptr, TMsgType::Confirmation, "Overwrite?", TMsgButtons::YesNo),
            TMsgResult::Yes);
  EXPECT_EQ(p.OpenFile(nullptr, {"Open", "/", "", "", ""}), QString("/chosen.htm"));
  // An empty queue answers "no" to questions, OK to messages and cancels choosers.
  EXPECT_EQ(p.Message(nullptr, TMsgType::Confirmation, "Again?", TMsgButtons::YesNo),
            TMsgResult::No);
  EXPECT_EQ(p.Message(nullptr, TMsgType::Error, "Failed", TMsgButtons::Ok), TMsgResult::Ok);
  EXPECT_FALSE(p.ChooseDirectory(nullptr, "Dir", "/").has_value());
  // Calls answered by default are recorded too: two from the queue and three after it ran out.
  ASSERT_EQ(p.asked.size(), 5u);
  EXPECT_EQ(p.asked[0].kind, "message");
  EXPECT_EQ(p.asked[0].text, "Overwrite?");
  EXPECT_EQ(p.asked[1].kind, "open");
  EXPECT_EQ(p.asked[3].type, TMsgType::Error);
  EXPECT_EQ(p.asked[4].kind, "dir");
}

// Runs `look` on the font chooser once it is open, then presses OK.
std::optional<TFontAnswer> ChooseWith(const TFontRequest& request,
                                      const std::function<void(QDialog&)>& look) {
  // Has to be queued before ChooseFont, which does not return until the dialog closes. For the
  // same reason the captured references are still valid when the timer fires.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    look(*dialog);
    // Reached even when an ASSERT inside `look` fails, since that returns from `look` alone; the
    // dialog still closes.
    dialog->accept();
  });
  TQtPrompts prompts;
  return prompts.ChooseFont(nullptr, request);
}

TEST(FontChooserTest, StartsOnTheFontShownAndKeepsItsNameWhenUnchanged) {
  TFontRequest request;
  request.font = QFont(QStringLiteral("No Such Face Anywhere"));
  request.font.setPointSize(15);
  request.with_color = true;
  request.with_effects = true;
  request.color = QColor(0x80, 0, 0);
  // The requested face is not installed, so Qt shows a substitute; this is the family the list
  // should start on.
  const QString shown = QFontInfo(request.font).family();
  const auto answer = ChooseWith(request, [&](QDialog& d) {
    auto* list = d.findChild<QFontDialog*>(QStringLiteral("FontList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentFont().family(), shown);
    EXPECT_EQ(list->currentFont().pointSize(), 15);
    auto* colors = d.findChild<QComboBox*>(QStringLiteral("FontColor"));
    ASSERT_NE(colors, nullptr);
    EXPECT_TRUE(colors->isVisibleTo(&d));
    EXPECT_EQ(colors->currentText(), "Maroon");
  });
  ASSERT_TRUE(answer.has_value());
  // The name asked for comes back, not the substitute's, so pressing OK unchanged does not rewrite
  // a font missing on this machine.
  EXPECT_EQ(answer->font.family(), "No Such Face Anywhere");
  EXPECT_EQ(answer->font.pointSize(), 15);
  EXPECT_EQ(answer->color, QColor(0x80, 0, 0));
}

TEST(FontChooserTest, OffersAColourOnlyWhenAskedAndNoEffectsWithoutThem) {
  TFontRequest request;
  request.font = QFont(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  request.color = QColor(1, 2, 3);
  const auto answer = ChooseWith(request, [&](QDialog& d) {
    EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("FontColor")), nullptr);
    // An effects box may exist as long as it is hidden.
    for (QGroupBox* box : d.findChildren<QGroupBox*>())
      EXPECT_FALSE(box->title().contains(QStringLiteral("Effects")) && box->isVisibleTo(&d));
  });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->font.family(), request.font.family());
  // With no colour list to choose from, the requested colour is returned as it came.
  EXPECT_EQ(answer->color, QColor(1, 2, 3));

  // A colour outside the sixteen is offered as the current one; another pick is answered.
  request.with_color = true;
  const auto picked = ChooseWith(request, [&](QDialog& d) {
    auto* colors = d.findChild<QComboBox*>(QStringLiteral("FontColor"));
    ASSERT_NE(colors, nullptr);
    // (1, 2, 3) has no name in the list, so it appears as "Current", and picking Teal must replace
    // it.
    EXPECT_EQ(colors->currentText(), "Current");
    colors->setCurrentIndex(colors->findText(QStringLiteral("Teal")));
  });
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->color, QColor(0, 0x80, 0x80));
}

}  // namespace
}  // namespace tevra
