// WAV streams: written and read back, the chunk walk, the end of the data,
// damaged files, and the extensible form other tools write.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/astreams/wav_stream.h"
#include "tests/engine/astreams/stream_helpers.h"
#include "tests/support/media_tools.h"
#include "tools/databuilder/sound_builder.h"

namespace {

using namespace std::string_view_literals;
using AudioTest::OpenOn;
using AudioTest::ReadAll;

// Little-endian, low byte first, so 0x1234 appends 0x34 then 0x12.
void Put16(std::string& s, u16 v) { s += {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Two halves, low half first, make a little-endian 32-bit field.
void Put32(std::string& s, u32 v) {
  Put16(s, static_cast<u16>(v));
  Put16(s, static_cast<u16>(v >> 16));
}

// A RIFF file by hand: a format chunk of fmtSize bytes, the chunks between,
// then the data.
std::string Riff(u16 tag, u16 channels, u32 rate, u16 bits, u32 fmtSize, const std::string& between,
                 const std::string& data) {
  // The RIFF size written below counts from this form tag on, leaving out "RIFF" and the size
  // field itself.
  std::string body = "WAVEfmt ";
  Put32(body, fmtSize);
  Put16(body, tag);
  Put16(body, channels);
  Put32(body, rate);
  // Byte rate and block align are derived from the other fields. For example, 22050 Hz stereo
  // 16-bit gives 22050 * 2 * 16 / 8 = 88200 and 2 * 16 / 8 = 4.
  Put32(body, rate * channels * bits / 8);
  Put16(body, static_cast<u16>(channels * bits / 8));
  Put16(body, bits);
  // Pads the format chunk past its 16 standard bytes, so fmtSize must be at least 16. With 18, two
  // zero bytes are added.
  body.append(fmtSize - 16, '\0');
  // The chunks in between go in verbatim, so an odd-sized one must bring its own pad byte.
  body += between + "data";
  Put32(body, static_cast<u32>(data.size()));
  body += data;
  std::string file = "RIFF";
  Put32(file, static_cast<u32>(body.size()));
  return file + body;
}

TEST(WAVStream, WritesTheHeaderAndReadsBack) {
  const TAudioFormat f{22050, 16, 2, 4};
  const std::vector<i16> s = AudioTest::Signal(500, 2);
  const std::string file = Builder::WriteWav(f, s.data(), 500);
  // 44 header bytes plus 500 frames of two 16-bit channels, 500 * 2 * 2 = 2000.
  ASSERT_EQ(file.size(), 44u + 2000);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  // 12 bytes of RIFF header, 8 of fmt chunk header and 16 of format put the data tag at 36 and the
  // samples at 44.
  EXPECT_EQ(file.substr(36, 4), "data");
  TWAVStream w;
  OpenOn(w, file);
  EXPECT_EQ(w.Rate, 22050u);
  EXPECT_EQ(w.Channels, 2u);
  EXPECT_EQ(w.Length, 500);
  EXPECT_EQ(w.DataStart, 44u);
  const std::vector<u8> bytes = ReadAll(w, 123);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.substr(44));
}

TEST(WAVStream, NothingWrittenGivesAnEmptyFile) {
  const std::string file = Builder::WriteWav({8000, 8, 1, 1}, nullptr, 0);
  ASSERT_EQ(file.size(), 44u);
  // The RIFF size of an empty file is 44 - 8 = 36, and the data size in the last four bytes is
  // zero.
  EXPECT_EQ(static_cast<u8>(file[4]), 36);
  EXPECT_EQ(file.substr(40), std::string(4, '\0'));
}

TEST(WAVStream, SkipsChunksUpToTheDataAndDropsAPartialFrame) {
  std::string list = "LIST";
  // Size 5 is odd, so the reader must skip the pad byte after it to land on the data chunk.
  Put32(list, 5);
  list += "abcde";
  list += '\0';  // pad byte of the odd chunk
  for (u32 fmtSize : {16u, 18u}) {
    TWAVStream w;
    // Five bytes of 8-bit stereo hold two whole frames of two bytes each, and the fifth byte is
    // dropped.
    OpenOn(w, Riff(1, 2, 11025, 8, fmtSize, list, "\x80\x81\x82\x83\x84"));
    EXPECT_EQ(w.Length, 2) << fmtSize;
    const std::vector<u8> bytes = ReadAll(w);
    EXPECT_EQ(bytes, (std::vector<u8>{0x80, 0x81, 0x82, 0x83}));
  }
}

TEST(WAVStream, ReadingPastTheEndFailsAndStaysPut) {
  TWAVStream w;
  // Twenty bytes of 16-bit mono make ten frames.
  OpenOn(w, Riff(1, 1, 8000, 16, 16, "", std::string(20, '\x01')));
  u8 buffer[40];
  EXPECT_EQ(w.Read(buffer, 10), 10);
  w.Seek(4);
  try {
    // Starting at frame 4, seven frames would end at 11, past the ten there are.
    w.Read(buffer, 7);
    FAIL();
  } catch (const EAudioStreamError& e) {
    EXPECT_STREQ(e.what(), "Reading past end of stream.");
  }
  // The failed read leaves the position where it was, so the six frames still left read whole.
  EXPECT_EQ(w.Position, 4);
  EXPECT_EQ(w.Read(buffer, 6), 6);
}

TEST(WAVStream, DamagedFilesGiveClearErrors) {
  const std::string good = Riff(1, 2, 22050, 16, 16, "", std::string(40, '\0'));
  // Offsets in the good file: 20 format tag, 22 channels, 24 rate, 34 bits, 36 data tag, 40 data
  // size.
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  std::string tooBig = good;
  // Sets the data size to 41, with only 40 bytes after it.
  tooBig[40] = static_cast<char>(41);  // data size past the end
  // With the top bit set, the size is negative when read as a signed value.
  std::string negative = with(40, "\x00\x00\x00\x80"sv);
  struct TCase {
    const char* What;
    std::string File;
    const char* Message;
  };
  // Renaming the data tag makes the walk skip a 40-byte chunk and run off the end, which is a read
  // error rather than an invalid file. The six-byte file ends inside the RIFF size.
  const TCase cases[] = {
      {"RIFF tag", with(0, "RIFX"sv), "Invalid WAV file."},
      {"RIFF size", with(4, "\xFF\x00\x00\x00"sv), "Invalid WAV file."},
      {"WAVE tag", with(8, "WAVF"sv), "Invalid WAV file."},
      {"fmt tag", with(12, "fmx "sv), "Invalid WAV file."},
      {"compressed", with(20, "\x02\x00"sv), "Compressed WAV files are not supported."},
      {"channels", with(22, "\x03\x00"sv), "Invalid WAV file."},
      {"rate 0", with(24, std::string(4, '\0')), "Invalid WAV file."},
      {"rate too high", with(24, "\x81\x77\x01\x00"sv), "Invalid WAV file."},
      {"bits", with(34, "\x0C\x00"sv), "Invalid WAV file."},
      {"data past the end", tooBig, "Invalid WAV file."},
      {"negative data size", negative, "Invalid WAV file."},
      {"no data chunk", with(36, "junk"sv), "Stream read error."},
      {"cut short", good.substr(0, 6), "Stream read error."},
  };
  for (const TCase& c : cases) {
    TWAVStream w;
    auto source = std::make_unique<Data::TMemoryStream>(c.File);
    // The source goes to the stream only when Open succeeds. On a throw the test still owns and
    // frees it, and the check below shows the stream keeps no pointer to it.
    try {
      w.Open(source.get(), afRead, nullptr);
      source.release();
      ADD_FAILURE() << c.What << ": opened";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.Message) << c.What;
    }
    EXPECT_EQ(w.Source, nullptr) << c.What;
  }
}

// The extensible form as sox and ffmpeg write it: read where it holds the
// PCM the plain form takes, bit for bit as the tools' raw samples; refused
// where it holds more.
TEST(WAVStream, ExtensibleFilesOfOtherToolsAreReadAsTheirPcm) {
  ORV_SKIP_WITHOUT("sox");
  ORV_SKIP_WITHOUT("ffmpeg");
  // Per the cases below, the 96000 Hz files come out in the extensible form, and each raw file
  // holds the same samples for comparison.
  const std::string dir = TestSupport::MakeMedia(
      "wav", "mkdir {} && cd {} && ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.3"
             " -ac 2 -ar 96000 -c:a pcm_s16le s16.wav -ac 2 -ar 96000 -f s16le s16.raw"
             " -ac 1 -ar 96000 -c:a pcm_u8 u8.wav -ac 1 -ar 96000 -f u8 u8.raw"
             " -ac 2 -c:a pcm_f32le float.wav -ac 2 -c:a adpcm_ima_wav ima.wav"
             " && sox -n -r 44100 -c 2 -b 16 plain.wav synth 0.3 sine 440 && sox plain.wav -t raw plain.raw"
             " && sox -n -r 44100 -c 2 -b 24 s24.wav synth 0.3 sine 440"
             " && sox -n -r 44100 -c 4 -b 16 four.wav synth 0.3 sine 440");
  const struct {
    const char* Name;
    bool Read;
    u32 Rate, Bits, Channels;
  } cases[] = {
      {"s16", true, 96000, 16, 2},  // extensible, for the rate
      {"u8", true, 96000, 8, 1},    // extensible, for the rate
      {"plain", true, 44100, 16, 2},
      {"s24", false, 0, 0, 0},
      {"four", false, 0, 0, 0},
      {"float", false, 0, 0, 0},
      {"ima", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir + "/" + c.Name;
    TWAVStream w;
    auto source = std::make_unique<Data::TMemoryStream>(TestSupport::ReadFileBytes(path + ".wav"));
    // 24-bit, four-channel, float and IMA ADPCM files are all refused with the message a
    // compressed format tag gets.
    if (!c.Read) {
      try {
        w.Open(source.get(), afRead, nullptr);
        source.release();
        ADD_FAILURE() << "opened";
      } catch (const EAudioStreamError& e) {
        EXPECT_STREQ(e.what(), "Compressed WAV files are not supported.");
      }
      continue;
    }
    // Released before Open, since this case is expected to open and the stream then holds the
    // source.
    w.Open(source.release(), afRead, nullptr);
    EXPECT_EQ(w.Rate, c.Rate);
    EXPECT_EQ(w.Bits, c.Bits);
    EXPECT_EQ(w.Channels, c.Channels);
    const std::vector<u8> bytes = ReadAll(w);
    const std::string raw = TestSupport::ReadFileBytes(path + ".raw");
    // Keeps two empty results from passing as equal. 0.3 s of 16-bit sound is far above 1000
    // bytes.
    EXPECT_GT(raw.size(), 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), raw);
  }
}

TEST(AudioStream, MillisecondsAndSamplesRoundHalvesAwayFromZero) {
  EXPECT_EQ(MillisecondsToSamples(500, 44100), 22050);
  // 44.1 samples round down to 44.
  EXPECT_EQ(MillisecondsToSamples(1, 44100), 44);
  EXPECT_EQ(MillisecondsToSamples(1, 22050), 22);  // 22.05
  EXPECT_EQ(MillisecondsToSamples(1, 44500), 45);  // 44.5 rounds up
  EXPECT_EQ(MillisecondsToSamples(-1, 44500), -45);
  EXPECT_EQ(SamplesToMilliseconds(22050, 44100), 500);
  EXPECT_EQ(SamplesToMilliseconds(1, 2000), 1);  // 0.5
  // 100000000 ms at 96000 Hz is 9.6e9 samples, more than an i32 holds.
  EXPECT_EQ(MillisecondsToSamples(100000000, 96000), -1);  // beyond 32 bits
}

}  // namespace
