// Input: a video file, damaged or not, opened and read through our wrapper
// as the video window would: open, decode a few seconds of pictures and
// sound, seek back, go on.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/platform/video/video_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The libraries read files: each input becomes one.
  static const std::string path = "/tmp/orv_video_open_" + std::to_string(getpid()) + ".mpg";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    // One decoding thread, as the player has.
    Plat::TVideoFile file(path, 1);
    file.SetOutputSize(200, 150);
    // Pictures and sound in turns, as the player takes them.
    const auto play = [&file](int steps) {
      for (int i = 0; i < steps; ++i) {
        const bool pictures = file.NextPicture() == Plat::TVideoPart::Picture;
        const Plat::TVideoPart sound = file.NextSound();
        if (!pictures && sound != Plat::TVideoPart::Sound) break;
      }
    };
    play(100);
    file.Seek(0.5);
    play(10);
  } catch (const Plat::TVideoError&) {
  }
  std::remove(path.c_str());
  return 0;
}
