/*
 * Checks two kinds of history. THistoryModel keeps documents newest first with a current position,
 * so going back raises the index and going forward lowers it. TFrameLog keeps steps from one
 * address to another within a frame and hands them out again through Back() and Fwd(). In both, a
 * new entry made after going back discards what lay ahead, and a limit drops the oldest.
 */
#include "browser/history_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tevra {
namespace {

std::vector<std::string> Files(const THistoryModel& model) {
  std::vector<std::string> files;
  for (const auto& e : model.Entries()) files.push_back(e.file);
  return files;
}

// Each step: "+X" loads X, "<" goes back, ">" forward, "=N" sets the position.
struct THistoryCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> entries;
  // The expected position in `entries`, where 0 is the newest.
  int index;
};

// In "new load discards newer", "<" moves from C to B at index 1; loading D then removes C and
// puts D in front, giving D, B, A at index 0.
TEST(HistoryModelTest, Scenarios) {
  const THistoryCase cases[] = {
      {"newest first", {"+A", "+B", "+C"}, {"C", "B", "A"}, 0},
      {"back moves to older", {"+A", "+B", "+C", "<"}, {"C", "B", "A"}, 1},
      {"new load discards newer", {"+A", "+B", "+C", "<", "+D"}, {"D", "B", "A"}, 0},
      {"back at the oldest stays", {"+A", "+B", "<", "<", "<"}, {"B", "A"}, 1},
      {"forward at the newest stays", {"+A", "+B", ">"}, {"B", "A"}, 0},
      {"set position", {"+A", "+B", "+C", "=2", ">"}, {"C", "B", "A"}, 1},
      {"bad positions ignored", {"+A", "+B", "=5", "=-1"}, {"B", "A"}, 0},
      {"eleven keep ten",
       {"+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"},
       {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"},
       0},
  };
  for (const auto& c : cases) {
    THistoryModel model;
    for (const auto& step : c.steps) {
      if (step[0] == '+') model.Add({step.substr(1), "", 0});
      // The guard turns a step past either end into no move, as in the cases that stay at the
      // oldest or newest entry.
      if (step == "<" && model.CanBack()) model.SetIndex(model.Index() + 1);
      if (step == ">" && model.CanFwd()) model.SetIndex(model.Index() - 1);
      if (step[0] == '=') model.SetIndex(std::stoi(step.substr(1)));
    }
    EXPECT_EQ(Files(model), c.entries) << c.name;
    EXPECT_EQ(model.Index(), c.index) << c.name;
  }
}

// False covers both a position that is already current and one outside the list; with two entries,
// 2 is the first outside.
TEST(HistoryModelTest, SetIndexReportsWhetherItMoved) {
  THistoryModel model;
  model.Add({"A", "", 0});
  model.Add({"B", "", 0});
  EXPECT_FALSE(model.SetIndex(0)) << "already current";
  EXPECT_TRUE(model.SetIndex(1));
  EXPECT_FALSE(model.SetIndex(2));
}

TEST(HistoryModelTest, MaxCount) {
  THistoryModel model;
  for (const char* f : {"A", "B", "C", "D"}) model.Add({f, "", 0});
  model.SetIndex(3);
  // The entries are D, C, B, A with A current at 3. Cutting to two drops B and A, so the position
  // falls back to 1, the oldest one left.
  model.SetMaxCount(2);
  EXPECT_EQ(Files(model), (std::vector<std::string>{"D", "C"}));
  EXPECT_EQ(model.Index(), 1);
  model.SetMaxCount(0);
  model.Add({"E", "", 0});
  EXPECT_TRUE(model.Empty()) << "a count of 0 keeps no history";
}

TEST(FrameLogTest, UndoRedoAndDiscard) {
  TFrameLog log;
  EXPECT_FALSE(log.CanBack());
  log.Push({"1", "a", "b"});
  log.Push({"1", "b", "c"});
  ASSERT_TRUE(log.CanBack());
  EXPECT_EQ(log.Back().from, "b");
  EXPECT_EQ(log.Back().from, "a");
  EXPECT_FALSE(log.CanBack());
  EXPECT_EQ(log.Fwd().to, "b");
  // After two steps back and one forward, a -> b is done and b -> c undone. The push replaces the
  // latter, which leaves two steps.
  log.Push({"2", "x", "y"});  // drops the undone b -> c
  EXPECT_FALSE(log.CanFwd());
  EXPECT_EQ(log.Size(), 2);
  EXPECT_EQ(log.Back().frame, "2");
}

TEST(FrameLogTest, KeepsAtMostMaxSteps) {
  TFrameLog log(3);
  // Pushes 0 -> 1 up to 4 -> 5; with room for three, the steps from 0 and 1 are lost.
  for (int i = 0; i < 5; ++i) log.Push({"1", std::to_string(i), std::to_string(i + 1)});
  EXPECT_EQ(log.Size(), 3);
  EXPECT_EQ(log.Back().from, "4");
  EXPECT_EQ(log.Back().from, "3");
  EXPECT_EQ(log.Back().from, "2");
  EXPECT_FALSE(log.CanBack());
}

}  // namespace
}  // namespace tevra
