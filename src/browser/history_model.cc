/*
 * Keeps two position-tracked lists: the documents shown, newest first and capped, and the frame
 * moves, oldest first. Adding to either one discards what lies ahead of its position before the
 * new item goes in.
 */
#include "browser/history_model.h"

#include <algorithm>

namespace tevra {

void THistoryModel::SetMaxCount(int count) {
  max_count_ = std::max(0, count);
  if (Count() > max_count_) entries_.resize(max_count_);
  // When the current entry was among those dropped, the oldest one left becomes current.
  if (index_ >= Count()) index_ = std::max(0, Count() - 1);
}

THistoryEntry* THistoryModel::Current() {
  return entries_.empty() ? nullptr : &entries_[index_];
}

void THistoryModel::Add(THistoryEntry entry) {
  entries_.erase(entries_.begin(), entries_.begin() + index_);
  index_ = 0;
  if (max_count_ == 0) {
    entries_.clear();
    return;
  }
  entries_.insert(entries_.begin(), std::move(entry));
  if (Count() > max_count_) entries_.resize(max_count_);
}

bool THistoryModel::SetIndex(int index) {
  if (index < 0 || index >= Count() || index == index_) return false;
  index_ = index;
  return true;
}

void THistoryModel::Clear() {
  entries_.clear();
  index_ = 0;
}

void TFrameLog::Push(TFrameStep step) {
  steps_.resize(pos_);
  steps_.push_back(std::move(step));
  // One step is added at a time, so dropping a single one restores the limit; the position is set
  // afterwards from the final size.
  if (max_steps_ > 0 && Size() > max_steps_) steps_.erase(steps_.begin());
  pos_ = Size();
}

const TFrameStep& TFrameLog::Back() {
  return steps_[--pos_];
}

const TFrameStep& TFrameLog::Fwd() {
  return steps_[pos_++];
}

void TFrameLog::Clear() {
  steps_.clear();
  pos_ = 0;
}

}  // namespace tevra
