// MP3 tracks as other encoders write them, against what ffmpeg decodes of
// the same files: variable rates without a header frame that tells the
// length, tracks cut inside a frame, and loops that join end to start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/astreams/mp3_stream.h"
#include "tests/engine/astreams/stream_helpers.h"
#include "tests/support/media_tools.h"

namespace {

using TestSupport::MakeMedia;
using TestSupport::ReadFileBytes;

// Four seconds that start loud and wide and go on quiet, so that a
// variable rate's first frames say little about the rest. The noise is the
// same on every run, and so are the tracks and where they are cut.
std::string Source() {
  return MakeMedia("source.wav",
                   "sox -R -n -r 44100 -c 2 -b 16 {} synth 0.6 whitenoise vol 0.5 : "
                   "synth 3.4 sine 300-2000 sine 500-3000 vol 0.4");
}

std::vector<i16> DecodeAll(TAudioStream& s) {
  std::vector<i16> out, chunk(2 * 1000);
  for (i32 n; (n = s.Read(chunk.data(), 1000)) > 0;)
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n) * s.Channels);
  return out;
}

std::vector<i16> Samples(const std::string& raw) {
  const std::string bytes = ReadFileBytes(raw);
  std::vector<i16> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<i16>(static_cast<u8>(bytes[2 * i]) | static_cast<u8>(bytes[2 * i + 1]) << 8);
  return samples;
}

// Sample for sample, within the rounding of the last bit.
void ExpectSame(const std::vector<i16>& got, const std::vector<i16>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
  EXPECT_LE(worst, 1);
}

TEST(MP3FromEncoders, PlaysWhatFfmpegDecodesToTheEndAndLoopsWhole) {
  ORV_SKIP_WITHOUT("sox");
  ORV_SKIP_WITHOUT("lame");
  ORV_SKIP_WITHOUT("ffmpeg");
  ORV_SKIP_WITHOUT("ffprobe");
  const struct {
    const char* Name;
    const char* Lame;
    int Cut;   // in tenths: cut the first frame after this share of the file; 0 keeps it whole
    int Kept;  // bytes kept of that frame
  } cases[] = {
      {"vbr-low-without-header", "-t -V 9", 0, 0},
      {"vbr-high-without-header", "-t -V 0", 0, 0},
      {"vbr-with-header", "-V 4", 0, 0},
      {"cbr-8khz-mono", "-b 16 --resample 8 -m m", 0, 0},
      {"cbr-without-header-cut", "-t -b 128", 6, 100},
      {"vbr-with-header-cut", "-V 2", 7, 100},
      // The frame's header alone: played, its missing rest as zeros.
      {"vbr-cut-after-frame-header", "-V 2", 7, 4},
      // A header cut short is no frame, whatever the zeros after it.
      {"vbr-cut-inside-frame-header", "-V 2", 7, 3},
  };
  // The tracks, then ffmpeg's decoding of each in one run.
  std::string encode = "mkdir {} && cd {}", decode = " && ffmpeg -v error -y";
  for (const auto& c : cases) {
    const std::string name = c.Name;
    encode += " && lame --quiet " + std::string(c.Lame) + " '" + Source() + "' " + name + ".mp3";
    // Frames start where ffprobe's packets do.
    if (c.Cut > 0)
      encode += " && size=$(stat -c %s " + name + ".mp3) && at=$(ffprobe -v error -select_streams a:0 " +
                "-show_entries packet=pos -of default=nk=1:nw=1 " + name + ".mp3 | awk -v at=$((size * " +
                std::to_string(c.Cut) + " / 10)) '$1 >= at { print; exit }') && [ -n \"$at\" ] && head -c $((at + " +
                std::to_string(c.Kept) + ")) " + name + ".mp3 > cut && mv cut " + name + ".mp3";
    decode += " -i " + name + ".mp3";
  }
  for (std::size_t i = 0; i < std::size(cases); ++i)
    decode += " -map " + std::to_string(i) + ":a -f s16le " + cases[i].Name + ".raw";
  const std::string dir = MakeMedia("tracks", encode + decode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string mp3 = dir + "/" + c.Name + ".mp3";
    const std::vector<i16> expected = Samples(dir + "/" + c.Name + ".raw");
    TMP3Stream s;
    AudioTest::OpenOn(s, ReadFileBytes(mp3));
    const std::vector<i16> decoded = DecodeAll(s);
    ExpectSame(decoded, expected);
    // The length reaches past the real end, by about a second (a cut
    // track's header frame still tells the whole).
    const i32 frames = static_cast<i32>(decoded.size() / s.Channels);
    EXPECT_GT(s.Length, frames);
    if (c.Cut == 0) {
      EXPECT_LT(s.Length, frames + static_cast<i32>(s.Rate) * 11 / 10);
    }
    // A loop rewinds at the short read: it starts again as a fresh decode
    // (the decoder's filters, not reset, may round a sample otherwise).
    s.Seek(0);
    ExpectSame(DecodeAll(s), decoded);
  }
}

}  // namespace
