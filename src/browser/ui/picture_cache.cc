/*
 * Keeps up to count_ decoded pictures, the most recently used first, and reuses one only while its
 * file's time and size are unchanged.
 */
#include "browser/ui/picture_cache.h"

#include <QFileInfo>
#include <QImageReader>

namespace tevra {

void TPictureCache::SetCount(int count) {
  count_ = count < 0 ? 0 : count;
  while (static_cast<int>(entries_.size()) > count_) entries_.pop_back();
}

QImage TPictureCache::Load(const QString& path) {
  QFileInfo info(path);
  QDateTime time = info.lastModified();
  qint64 size = info.size();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    if (it->time == time && it->size == size) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().image;
    }
    // The file has changed: its old entry goes, so a path has at most one.
    entries_.erase(it);
    break;
  }
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (count_ > 0) {
    // A picture that cannot be read is kept too, as a null image.
    entries_.push_front(TEntry{path, time, size, image});
    while (static_cast<int>(entries_.size()) > count_) entries_.pop_back();
  }
  return image;
}

QSize TPictureCache::PeekSize(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  return reader.size();
}

}  // namespace tevra
