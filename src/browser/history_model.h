// The document view's history: the documents shown, newest first, with a current position, and
// the log of frame moves made inside the document now shown, so that going back undoes the
// frame moves before it leaves the frameset. Pure bookkeeping; the view shows what it answers.
#pragma once

#include <string>
#include <vector>

namespace tevra {

struct THistoryEntry {
  std::string file;    // full path, no anchor
  std::string anchor;  // without "#"; empty when none
  int scroll_y = 0;    // vertical scroll position when the entry was left
};

class THistoryModel {
 public:
  int MaxCount() const { return max_count_; }
  // Drops the oldest entries beyond the new count; a count below 0 counts as 0.
  void SetMaxCount(int count);

  const std::vector<THistoryEntry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  int Index() const { return index_; }  // 0 = newest; 0 when empty
  bool Empty() const { return entries_.empty(); }
  THistoryEntry* Current();

  // A new document: the entries newer than the current one are discarded, the document becomes
  // entry 0 and current, and the oldest entries beyond MaxCount are dropped. With MaxCount 0
  // nothing is kept.
  void Add(THistoryEntry entry);
  // Moves to `index`; false (and nothing changes) when it is out of range or already current.
  bool SetIndex(int index);
  bool CanBack() const { return index_ + 1 < Count(); }
  bool CanFwd() const { return index_ > 0; }
  void Clear();

 private:
  std::vector<THistoryEntry> entries_;
  int index_ = 0;
  int max_count_ = 10;
};

// One move of a frame inside the document shown: which frame (a path of child positions from
// the top, such as "0.1") went from which location to which.
struct TFrameStep {
  std::string frame;
  std::string from;
  std::string to;
};

// The frame moves since the current history entry was shown, with a position between them:
// undoing walks back, redoing walks forward, a new move discards the undone ones.
class TFrameLog {
 public:
  explicit TFrameLog(int max_steps = 50) : max_steps_(max_steps) {}
  void Push(TFrameStep step);
  bool CanBack() const { return pos_ > 0; }
  bool CanFwd() const { return pos_ < static_cast<int>(steps_.size()); }
  // The step to undo (show its `from`) / redo (show its `to`); call only when possible.
  const TFrameStep& Back();
  const TFrameStep& Fwd();
  void Clear();
  int Size() const { return static_cast<int>(steps_.size()); }
  int Pos() const { return pos_; }

 private:
  std::vector<TFrameStep> steps_;
  int pos_ = 0;
  int max_steps_;
};

}  // namespace tevra
