// Films as other tools make them (ffmpeg, at test time): each container and
// codec a film comes in opens, tells its pixel shape and gives all its
// sound without waiting for its pictures; the player lets every stretch of
// that sound be heard, from the start and after a resume; and what is no
// film's container or codec stays shut.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/video/video_player.h"
#include "tests/support/media_tools.h"

namespace {

using namespace Plat;
using TestSupport::MakeMedia;

constexpr double Seconds = 2;

// ffmpeg's inputs: pictures of 160 x 120, 96 x 160 and 64 x 48, and a tone
// at 44,100 and 48,000 Hz, each as long as a film; the last pair short.
const char* const Inputs =
    "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -f lavfi -i testsrc=size=96x160:rate=25:duration=2 "
    "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 -f lavfi -i sine=frequency=440:duration=0.4 ";

struct TFilm {
  const char* Name;
  const char* Options;  // ffmpeg's, inputs mapped first
  int SoundRate;
  double PixelAspect;
  bool Heard;  // played through the player in real time
};

const TFilm Films[] = {
    {"mpeg1.mpg", "-map 0 -map 1 -c:v mpeg1video -b:v 400k -c:a mp2 -f mpeg", 44100, 1, true},
    {"mpeg2-wide.mpg", "-map 0 -map 2 -c:v mpeg2video -aspect 16:9 -c:a ac3 -f vob", 48000, 4.0 / 3, true},
    {"h264.mp4", "-map 0 -map 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac", 44100, 1, true},
    {"hevc.mp4", "-map 0 -map 1 -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p -c:a aac",
     44100, 1, true},
    {"av1.mkv", "-map 0 -map 2 -c:v libaom-av1 -usage realtime -cpu-used 8 -pix_fmt yuv420p -c:a libopus", 48000, 1, true},
    {"theora.ogg", "-map 0 -map 1 -c:v libtheora -c:a libvorbis", 44100, 1, true},
    {"portrait.mkv", "-map 3 -map 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a libvorbis", 44100, 1, false},
    {"vp8.webm", "-map 0 -map 1 -c:v libvpx -deadline realtime -cpu-used 16 -c:a libvorbis", 44100, 1, false},
    {"vp9.webm", "-map 0 -map 2 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus", 48000, 1, false},
    {"mjpeg.avi", "-map 0 -map 2 -c:v mjpeg -c:a pcm_s16le", 48000, 1, false},
    {"mpeg4.avi", "-map 0 -map 1 -c:v mpeg4 -c:a libmp3lame", 44100, 1, false},
};

// Files ffmpeg plays that are no film's: containers and codecs besides; a
// picture codec refused, and a sound codec refused, is named.
const struct {
  const char* Name;
  const char* Options;
  bool Opens, HasSound;
  const char* Codec;
  const char* SoundCodec;
} Others[] = {
    {"flash.flv", "-map 4 -map 5 -c:v flv1 -c:a libmp3lame", false, false, "", ""},
    {"transport.ts", "-map 4 -map 5 -c:v mpeg2video -c:a mp2", false, false, "", ""},
    {"lossless.mkv", "-map 4 -map 5 -c:v ffv1 -c:a mp2", false, false, "ffv1", ""},
    {"lossless.avi", "-map 4 -map 5 -c:v huffyuv -c:a mp2", false, false, "huffyuv", ""},
    {"flac-sound.mkv", "-map 4 -map 5 -c:v mpeg4 -c:a flac", true, false, "", "flac"},
};

// The films, or the others, that a test needs, made in one run of ffmpeg
// (one thread each: some encoders wait busily for theirs); their folder.
std::string MakeFilms(bool films, bool heardOnly) {
  std::string outputs;
  for (const TFilm& f : Films)
    if (films && (f.Heard || !heardOnly)) outputs += std::string(" -ac 2 -threads 1 ") + f.Options + " {}/" + f.Name;
  for (const auto& o : Others)
    if (!films) outputs += std::string(" -ac 2 -threads 1 ") + o.Options + " {}/" + o.Name;
  return MakeMedia(films ? (heardOnly ? "heard" : "films") : "others",
                   "mkdir {} && ffmpeg -v error -y " + std::string(Inputs) + outputs) +
         "/";
}

TEST(FilmFormats, EachGivesItsShapeAllItsSoundAndThenAllItsPictures) {
  ORV_SKIP_WITHOUT("ffmpeg");
  const std::string dir = MakeFilms(true, false);
  for (const TFilm& f : Films) {
    SCOPED_TRACE(f.Name);
    TVideoFile file(dir + f.Name, 1);
    ASSERT_TRUE(file.HasSound());
    EXPECT_NEAR(file.PixelAspect(), f.PixelAspect, 0.01);
    // The sound comes without a picture taken, block after block.
    double end = -1;
    std::size_t frames = 0;
    for (TVideoPart part; (part = file.NextSound()) != TVideoPart::End;) {
      ASSERT_EQ(part, TVideoPart::Sound);
      const TVideoSound& s = file.Sound();
      // An encoder's first block may be stamped a few milliseconds off.
      EXPECT_NEAR(s.Time, end < 0 ? 0 : end, end < 0 ? 0.05 : 0.01);
      end = s.Time + static_cast<double>(s.Samples.size() / 2) / TVideoFile::SoundRate;
      frames += s.Samples.size() / 2;
    }
    if (std::string(f.Name) == "mjpeg.avi") {
      // Plain samples at another rate: exactly as many as they last, the
      // resampler's last ones included.
      EXPECT_NEAR(static_cast<double>(frames), Seconds * TVideoFile::SoundRate, 1);
    } else {
      EXPECT_NEAR(static_cast<double>(frames), Seconds * TVideoFile::SoundRate, 0.06 * TVideoFile::SoundRate);
    }
    // The pictures read ahead meanwhile are all still there.
    int pictures = 0;
    while (file.NextPicture() == TVideoPart::Picture) ++pictures;
    EXPECT_NEAR(pictures, Seconds * 25, 1);
  }
}

// Hears a player's sound as an output does: takes blocks at the pace of
// real time on a thread of its own, and keeps them by player.
std::mutex HeardLock;
std::map<const void*, std::vector<std::int16_t>> Heard;

class TListener final : public TVideoSoundOutput {
 public:
  TListener(TFeed feed, void* user) : Thread([this, feed, user] { Listen(feed, user); }) {}
  ~TListener() override {
    Stop = true;
    Thread.join();
  }
  static std::unique_ptr<TVideoSoundOutput> Open(TFeed feed, void* user) {
    return std::make_unique<TListener>(feed, user);
  }

 private:
  void Listen(TFeed feed, void* user) {
    constexpr int Block = 1024;
    std::vector<std::int16_t> block(2 * Block);
    auto next = std::chrono::steady_clock::now();
    while (!Stop) {
      feed(user, block.data(), Block);
      {
        std::lock_guard<std::mutex> guard(HeardLock);
        Heard[user].insert(Heard[user].end(), block.begin(), block.end());
      }
      next += std::chrono::microseconds(Block * 1000000LL / TVideoFile::SoundRate);
      std::this_thread::sleep_until(next);
    }
  }
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

// The loudness of the left channel in windows of 0.1 s, from the first
// sound heard to the last.
std::vector<double> Windows(const std::vector<std::int16_t>& s) {
  std::size_t first = 0, last = s.size();
  while (first < s.size() && s[first] == 0) first += 2;
  while (last > first && s[last - 2] == 0) last -= 2;
  std::vector<double> windows;
  constexpr std::size_t Window = TVideoFile::SoundRate / 10;
  for (std::size_t at = first; at + 2 * Window <= last; at += 2 * Window) {
    double sum = 0;
    for (std::size_t i = 0; i < Window; ++i) sum += std::pow(static_cast<double>(s[at + 2 * i]), 2);
    windows.push_back(std::sqrt(sum / Window));
  }
  return windows;
}

TEST(FilmFormats, ThePlayerLetsEveryStretchOfTheSoundBeHeard) {
  ORV_SKIP_WITHOUT("ffmpeg");
  struct TRun {
    std::string Name;
    double Start;
    std::unique_ptr<TVideoPlayer> Player;
    bool Ended = false;
  };
  const std::string dir = MakeFilms(true, true);
  std::vector<TRun> runs;
  for (const TFilm& f : Films)
    if (f.Heard) runs.push_back({f.Name, 0, std::make_unique<TVideoPlayer>(dir + f.Name)});
  // Resumed after a change of focus.
  runs.push_back({"h264.mp4", 0.8, std::make_unique<TVideoPlayer>(dir + "h264.mp4")});
  // All at once: each at the pace of real time.
  for (TRun& r : runs) {
    r.Player->OpenOutput = TListener::Open;
    r.Player->Run(160, 120, r.Start, true);
    ASSERT_TRUE(r.Player->HasSoundOutput());
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (bool all = false; !all && std::chrono::steady_clock::now() < limit;) {
    all = true;
    for (TRun& r : runs) {
      r.Player->TakePicture();
      long code = 0;
      while (r.Player->GetEvent(code)) r.Ended = r.Ended || code == VideoComplete;
      all = all && r.Ended;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (TRun& r : runs) {
    SCOPED_TRACE(r.Name + " from " + std::to_string(r.Start));
    EXPECT_TRUE(r.Ended);
    r.Player->Stop();
    std::vector<double> windows;
    {
      std::lock_guard<std::mutex> guard(HeardLock);
      windows = Windows(Heard[r.Player.get()]);
    }
    // The whole rest of the film, its opening included; the tone's level
    // is about 2900, a stretch of silence takes it below a quarter.
    EXPECT_NEAR(static_cast<double>(windows.size()) / 10, Seconds - r.Start, 0.15);
    for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_GT(windows[i], 700) << "at " << i * 0.1 << " s";
  }
}

TEST(FilmFormats, OnlyFilmContainersAndCodecsAreRead) {
  ORV_SKIP_WITHOUT("ffmpeg");
  const std::string dir = MakeFilms(false, false);
  for (const auto& c : Others) {
    SCOPED_TRACE(c.Name);
    try {
      TVideoFile file(dir + c.Name, 1);
      EXPECT_TRUE(c.Opens);
      EXPECT_EQ(file.HasSound(), c.HasSound);
      EXPECT_EQ(file.UnplayedSoundCodec(), c.SoundCodec);
      EXPECT_EQ(file.NextPicture(), TVideoPart::Picture);
    } catch (const TVideoError& e) {
      EXPECT_FALSE(c.Opens);
      EXPECT_STREQ(e.what(), "Video error.");
      EXPECT_EQ(e.Codec, c.Codec);
    }
  }
}

}  // namespace
