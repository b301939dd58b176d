#include "platform/prompts.h"

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(QtFilterFromPairsTest, PairsBecomeQtFilters) {
  EXPECT_EQ(QtFilterFromPairs("HTML Files|*.htm;*.html|All files|*.*"),
            "HTML Files (*.htm *.html);;All files (*.*)");
  // A label that shows its patterns already gets them in Qt's form.
  EXPECT_EQ(QtFilterFromPairs("Text (*.txt;*.asc)|*.txt;*.asc"), "Text (*.txt *.asc)");
  EXPECT_EQ(QtFilterFromPairs(""), "");
  EXPECT_EQ(QtFilterFromPairs("Lonely label"), "");
}

TEST(ScriptedPromptsTest, RecordsQuestionsAndAnswersFromTheQueue) {
  TScriptedPrompts p;
  p.answers = {TMsgResult::Yes, QString("/chosen.htm")};
  EXPECT_EQ(p.Message(nullptr, TMsgType::Confirmation, "Overwrite?", TMsgButtons::YesNo),
            TMsgResult::Yes);
  EXPECT_EQ(p.OpenFile(nullptr, {"Open", "/", "", "", ""}), QString("/chosen.htm"));
  // An empty queue answers "no" to questions, OK to messages and cancels choosers.
  EXPECT_EQ(p.Message(nullptr, TMsgType::Confirmation, "Again?", TMsgButtons::YesNo),
            TMsgResult::No);
  EXPECT_EQ(p.Message(nullptr, TMsgType::Error, "Failed", TMsgButtons::Ok), TMsgResult::Ok);
  EXPECT_FALSE(p.ChooseDirectory(nullptr, "Dir", "/").has_value());
  ASSERT_EQ(p.asked.size(), 5u);
  EXPECT_EQ(p.asked[0].kind, "message");
  EXPECT_EQ(p.asked[0].text, "Overwrite?");
  EXPECT_EQ(p.asked[1].kind, "open");
  EXPECT_EQ(p.asked[3].type, TMsgType::Error);
  EXPECT_EQ(p.asked[4].kind, "dir");
}

}  // namespace
}  // namespace tevra
