#include "viewer/ui/picture_cache.h"

#include <sys/stat.h>
#include <QBuffer>
#include <QImageReader>

#include <string>

#include "core/regular_file.h"
#include "platform/qt_text.h"

namespace tevra {

void TPictureCache::SetCount(int count) {
  count_ = count < 0 ? 0 : count;
  while (static_cast<int>(entries_.size()) > count_) entries_.pop_back();
}

namespace {

// A picture's header is read from its start; this much covers every format's size field.
constexpr size_t kPeekBytes = 256 * 1024;

// The picture in `path` (a regular file only, so a FIFO never blocks the view) decoded, or its
// size alone when `size_only`.
QImage ReadPicture(const QString& path, bool size_only, QSize* size) {
  std::string bytes;
  if (!ReadRegularFile(Std(path), &bytes, nullptr, size_only ? kPeekBytes : SIZE_MAX)) return {};
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (size_only) {
    if (size != nullptr) *size = reader.size();
    return {};
  }
  return reader.read();
}

}  // namespace

QImage TPictureCache::Load(const QString& path) {
  struct stat info {};
  const bool known = ::stat(Std(path).c_str(), &info) == 0;
  const QDateTime time =
      known ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(info.st_mtim.tv_sec) * 1000 +
                                             info.st_mtim.tv_nsec / 1000000)
            : QDateTime();
  const qint64 size = known ? static_cast<qint64>(info.st_size) : -1;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    if (it->time == time && it->size == size) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().image;
    }
    entries_.erase(it);
    break;
  }
  QImage image = ReadPicture(path, false, nullptr);
  if (count_ > 0) {
    entries_.push_front(TEntry{path, time, size, image});
    while (static_cast<int>(entries_.size()) > count_) entries_.pop_back();
  }
  return image;
}

QSize TPictureCache::PeekSize(const QString& path) {
  QSize size;
  ReadPicture(path, true, &size);
  return size;
}

}  // namespace tevra
