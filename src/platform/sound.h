// Playing ".wav" sounds without waiting: Play returns at once and the sound plays on; a new
// sound replaces the one still playing. TSoundPlayer is the seam tests replace with a recorder.
#pragma once

#include <QString>
#include <memory>

class QSoundEffect;

namespace tevra {

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  virtual void Play(const QString& file) = 0;
};

// True when `file` is a whole RIFF/WAVE file: its "fmt " chunk comes before its "data" chunk
// and both lie complete inside the file. The toolkit's decoder waits for ever for the missing
// bytes of a cut file, and then blocks every later sound and the program's exit.
bool IsCompleteWaveFile(const QString& file);

// Plays through the default audio output. A missing file, a file that is not a whole wave
// file or a system without audio output plays nothing.
class TQtSoundPlayer : public TSoundPlayer {
 public:
  TQtSoundPlayer();
  ~TQtSoundPlayer() override;
  void Play(const QString& file) override;

 private:
  std::unique_ptr<QSoundEffect> effect_;  // made at the first sound
};

}  // namespace tevra
