// A video file read as two streams: its pictures converted to 16-bit 5-6-5
// at a size of the caller's choice, its sound to 44,100 Hz 16-bit stereo.
// Each stream is decoded on its own; what lies between them in the file is
// read ahead and kept, so sound that a container stores far from its
// pictures is still there in time. The only place that speaks to the
// decoding libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Plat {

// Any file that cannot be played, and any failure while opening one.
class TVideoError : public std::runtime_error {
 public:
  TVideoError() : std::runtime_error("Video error.") {}
  // A film whose pictures come in a codec that is not played.
  explicit TVideoError(std::string codec) : std::runtime_error("Video error."), Codec(std::move(codec)) {}
  // The codec's name; empty for any other failure.
  std::string Codec;
};

struct TVideoPicture {
  double Time = 0;  // seconds from the start of the file
  int Width = 0, Height = 0;
  std::vector<std::uint16_t> Pixels;  // rows of Width, 5-6-5
};

struct TVideoSound {
  double Time = 0;
  std::vector<std::int16_t> Samples;  // interleaved left, right
};

// What a step of decoding gave. Later: the sound lies further ahead in the
// file than may be read ahead now; pictures must be taken first.
enum class TVideoPart { Picture, Sound, End, Later };

class TVideoFile {
 public:
  static constexpr int SoundRate = 44100;
  // Larger pictures are refused rather than decoded.
  static constexpr int MaxSide = 4096;
  // Packets read ahead and kept for the other stream, at most.
  static constexpr std::size_t MaxReadAhead = 16 << 20;

  // Opens the file and its first picture stream (and its first sound
  // stream, when it has one); raises TVideoError. Only the containers and
  // codecs that films come in are read. decoderThreads 0 lets the decoder
  // choose.
  explicit TVideoFile(const std::string& path, int decoderThreads = 0);
  ~TVideoFile();
  TVideoFile(const TVideoFile&) = delete;
  TVideoFile& operator=(const TVideoFile&) = delete;

  int Width() const;
  int Height() const;
  // The width of a picture's pixel on the screen over its height; 1 for
  // square pixels and where the file does not say.
  double PixelAspect() const;
  bool HasSound() const;
  // The codec of a sound the film has in one that is not played (it then
  // plays silent); empty where there is none such.
  const std::string& UnplayedSoundCodec() const;
  // Without it the sound is passed over unread.
  void SetSoundWanted(bool wanted);
  // Pictures come at this size from now on; at least 1 by 1.
  void SetOutputSize(int width, int height);
  // On from the key frame at or before the time; false when the file
  // cannot seek (it then goes on from where it was).
  bool Seek(double seconds);
  // The next picture (Picture), or End when there are no more (a damaged
  // rest of the file ends them too).
  TVideoPart NextPicture();
  // The next block of sound (Sound), End, or Later.
  TVideoPart NextSound();
  // What the last NextPicture and NextSound gave.
  const TVideoPicture& Picture() const { return LastPicture; }
  const TVideoSound& Sound() const { return LastSound; }

 private:
  struct TState;
  std::unique_ptr<TState> State;
  TVideoPicture LastPicture;
  TVideoSound LastSound;
  TVideoPart Decode(bool picture);
  bool TakePicture();
  bool TakeSound();
  bool FlushResampler();
};

}  // namespace Plat
