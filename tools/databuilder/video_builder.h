// Writes short test films with the encoders of the decoding libraries:
// MPEG-1 pictures of moving colour bars and a stereo tone in MPEG-1 Layer II
// at 44,100 Hz, in an MPEG program stream.
#pragma once

#include <string>

namespace Builder {

// What tells films apart: the tint of the bars and the pitch of the tone.
struct TFilmLook {
  int Tint = 0;  // -60 to 60, added to the bars' colour
  double ToneHz = 440;
};

// The file's bytes; width and height even, 25 pictures a second.
std::string TestFilm(int width, int height, double seconds, const TFilmLook& look = {});

}  // namespace Builder
