/*
 * Checks which files count as whole wave files and that playing a sound never holds up the
 * program. The wave files are built in memory from small helpers: numbers make up a format block,
 * blocks become chunks, and chunks are wrapped in a RIFF header. A chunk may declare a size other
 * than its real one, which gives the damaged files. The fixture writes the bytes to a temporary
 * directory and hands their path to the code under test.
 */
#include "platform/sound.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

// Least significant byte first, as RIFF wants it: 8000 is 0x1f40, so Le(8000, 4) gives 40 1f 00
// 00.
std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

// `declared` goes into the header unchecked. A body of odd length gets a zero byte that the size
// does not count: "abc" declares 3 but takes 4 bytes.
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared) {
  return id + Le(declared, 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string Chunk(const std::string& id, const std::string& body) {
  return Chunk(id, body, static_cast<uint32_t>(body.size()));
}

// 8 kHz mono 16-bit PCM.
const std::string kFormat = Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(16000, 4) + Le(2, 2) + Le(16, 2);
// 1600 bytes at 16000 bytes a second last a tenth of a second.
const std::string kSilence(1600, '\0');

std::string Wave(const std::string& chunks) {
  // The size counts the word WAVE and the chunks, but not the first 8 bytes. For silence.wav that
  // is 4 + 24 + 1608 = 1636.
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_sound_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  QString Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return QString::fromStdString((dir_ / name).string());
  }

  fs::path dir_;
};

TEST_F(SoundTest, OnlyWholeWaveFilesCount) {
  struct Case {
    std::string name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"silence.wav", Wave(Chunk("fmt ", kFormat) + Chunk("data", kSilence)), true},
      {"list.wav", Wave(Chunk("fmt ", kFormat) + Chunk("LIST", "abc") + Chunk("data", kSilence)),
       true},
      {"cut.wav", Wave(Chunk("fmt ", kFormat) + Chunk("data", kSilence, 3200)), false},
      {"endless.wav", Wave(Chunk("fmt ", kFormat) + Chunk("data", kSilence, 0xffffffff)), false},
      {"data_first.wav", Wave(Chunk("data", kSilence) + Chunk("fmt ", kFormat)), false},
      {"no_data.wav", Wave(Chunk("fmt ", kFormat)), false},
      {"short_fmt.wav", Wave(Chunk("fmt ", kFormat.substr(0, 8)) + Chunk("data", kSilence)), false},
      {"header_only.wav", "RIFF\x10\0\0\0WAVEfmt ", false},
      {"text.wav", "this is not a sound\n", false},
      {"empty.wav", "", false},
  };
  // A chunk of another kind is passed over, but the format must come before the data and be
  // complete, and the data must be as long as declared: cut.wav promises 3200 bytes and holds
  // 1600.
  for (const Case& c : cases)
    EXPECT_EQ(IsCompleteWaveFile(Write(c.name, c.bytes)), c.complete) << c.name;
  EXPECT_FALSE(IsCompleteWaveFile(QString::fromStdString((dir_ / "missing.wav").string())));
  EXPECT_FALSE(IsCompleteWaveFile(QString::fromStdString(dir_.string())));
}

// Play returns at once whatever the file holds, and neither the sounds that load and play on
// (or fail to) nor the player's end block the program, with or without an audio device.
TEST_F(SoundTest, PlaysWithoutWaitingAndNeverBlocks) {
  // QGuiApplication keeps referring to argc and argv, so they are locals that outlive it.
  int argc = 1;
  char name[] = "sound_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const QString silence =
      Write("silence.wav", Wave(Chunk("fmt ", kFormat) + Chunk("data", kSilence)));
  const QString files[] = {
      silence,
      Write("text.wav", "this is not a sound\n"),
      Write("cut.wav", Wave(Chunk("fmt ", kFormat) + Chunk("data", kSilence, 3200))),
      Write("header_only.wav", "RIFF\x10\0\0\0WAVEfmt "),
      QString::fromStdString((dir_ / "missing.wav").string()),
      QString(),
      silence,
  };
  {
    // The inner block destroys the player while the application still exists.
    TQtSoundPlayer player;
    for (const QString& file : files) {
      player.Play(file);
      QCoreApplication::processEvents();
    }
    // About 200 ms of events, enough for the tenth of a second of silence to load and end.
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    // Started just before the player is destroyed, so its end meets a sound still under way.
    player.Play(silence);
  }
  // There is no result to compare; the test passes by getting here.
  SUCCEED();
}

}  // namespace
}  // namespace tevra
