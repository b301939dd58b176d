/*
 * Plays a wave file only after walking its chunk list and finding it complete. Play runs that
 * check first on each call and returns silently when it fails, so the decoder never starts on a
 * cut file.
 */
#include "platform/sound.h"

#include <unistd.h>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>
#include <cstdint>

#include "core/regular_file.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

uint32_t LittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

bool IsCompleteWaveFile(const QString& file) {
  // Only a regular file is read, so that a FIFO never blocks the click.
  const int fd = OpenRegularFile(Std(file));
  if (fd < 0) return false;
  QFile in;
  // The descriptor passes to the QFile only when open succeeds, and then each later return closes
  // it; the failure path has to close it by hand.
  if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const qint64 size = in.size();
  char header[12];
  if (in.read(header, 12) != 12) return false;
  if (QByteArray(header, 4) != "RIFF" || QByteArray(header + 8, 4) != "WAVE") return false;
  bool have_format = false;
  qint64 at = 12;
  for (;;) {
    char chunk[8];
    if (!in.seek(at) || in.read(chunk, 8) != 8) return false;
    const QByteArray id(chunk, 4);
    // Held in 64 bits, so that adding a chunk length near 4 GiB to the offset cannot wrap past the
    // size check.
    const qint64 length = LittleEndian32(chunk + 4);
    const qint64 body = at + 8;
    if (body + length > size) return false;
    if (id == "data") return have_format;
    if (id == "fmt ") {
      if (length < 16) return false;
      have_format = true;
    }
    // A chunk at 12 with length 5 has its body at 20, so the next starts at 20 + 5 + 1 = 26.
    at = body + length + (length & 1);  // chunks are padded to an even length
  }
}

TQtSoundPlayer::TQtSoundPlayer() = default;
TQtSoundPlayer::~TQtSoundPlayer() = default;

void TQtSoundPlayer::Play(const QString& file) {
  if (!IsCompleteWaveFile(file)) return;
  if (!effect_) effect_ = std::make_unique<QSoundEffect>();
  effect_->stop();
  effect_->setSource(QUrl::fromLocalFile(file));
  effect_->play();  // starts once the file is decoded
}

}  // namespace tevra
