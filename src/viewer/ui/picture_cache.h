// TPictureCache: decoded pictures of the view, the most recently used kept up to a count, so
// that pages sharing pictures do not decode them again. A count of 0 keeps nothing.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <list>

namespace tevra {

class TPictureCache {
 public:
  int Count() const { return count_; }
  void SetCount(int count);  // 0 drops every picture
  // The picture in `path`, decoded (null when it is not a picture). Cached entries are checked
  // against the file's time and size.
  QImage Load(const QString& path);
  // The picture's size from its header, without decoding it; invalid when unknown.
  static QSize PeekSize(const QString& path);
  int Size() const { return static_cast<int>(entries_.size()); }

 private:
  struct TEntry {
    QString path;
    QDateTime time;
    qint64 size = 0;
    QImage image;
  };
  std::list<TEntry> entries_;  // most recently used first
  int count_ = 5;
};

}  // namespace tevra
