// The sound framework: opening the device and its errors, handing out tracks,
// and streams heard whole, looped and shared.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/astreams/audio_list.h"
#include "engine/astreams/mp3_stream.h"
#include "tests/engine/dsframe/dsframe_fixture.h"
#include "tools/databuilder/mp3_encoder.h"

namespace {

using namespace DSFrameTest;
using DSFrame::EDirectSoundError;

// The rows fit -4000 × (1 − percent/100)², cut toward zero: 13 gives -3027.6, kept as -3027.
// Percentages outside 0 to 100 act as their nearest end, so -5 gives the same -4000 as 0, and 250
// gives the same 0 as 100.
TEST(SoundVolume, HundredthsOfADecibelFromPercent) {
  const std::pair<i32, i32> rows[] = {{100, 0},     {75, -250},   {50, -1000}, {25, -2250},
                                      {14, -2958},  {13, -3027},  {0, -4000},  {-5, -4000},
                                      {250, 0}};
  for (auto [volume, ds] : rows) EXPECT_EQ(DSFrame::VolumeToDSVolume(volume), ds) << volume;
}

TEST_F(SoundFramework, ConstructionAndOpeningFailWithTheirTexts) {
  // The fault turns up while the framework is built, before any Initialize, and comes as an
  // EDirectSoundError.
  Plat::SoundFaults().NoDevices = true;
  try {
    DSFrame::TDSFramework f(nullptr);
    FAIL();
  } catch (const EDirectSoundError& e) {
    EXPECT_STREQ(e.what(), "No sound devices were found during enumeration.");
  }
  // Each fault is cleared before the next case so that it is not carried into later steps.
  Plat::SoundFaults() = {};
  // With the library unregistered, construction fails with a plain runtime_error whose text
  // carries the system's reason.
  Plat::UnregisterModule("dsound.dll");
  try {
    DSFrame::TDSFramework f(nullptr);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Load library 'dsound.dll' failed (The specified module could not be found).");
  }
  // The library is registered again so that the cases below, and the fixture's Make, can load it.
  Plat::RegisterSoundLibrary();

  struct TCase {
    // A pointer to member picks which Initialize step the case fails, and one table then covers
    // all five steps.
    Plat::TSoundResult Plat::TSoundFaults::*Fault;
    Plat::TSoundResult Code;
    const char* Message;
  };
  const TCase cases[] = {
      {&Plat::TSoundFaults::Create, Plat::SoundErrNoDriver, "Error creating DirectSound (DSERR_NODRIVER)."},
      {&Plat::TSoundFaults::CooperativeLevel, static_cast<Plat::TSoundResult>(0x88780046u),
       "SetCooperativeLevel for DirectSound failed (DSERR_PRIOLEVELNEEDED)."},
      {&Plat::TSoundFaults::PrimaryBuffer, static_cast<Plat::TSoundResult>(0x8878000Au),
       "Error creating primary buffer (DSERR_ALLOCATED)."},
      {&Plat::TSoundFaults::PrimaryFormat, Plat::SoundErrBadFormat,
       "Error setting format of primary buffer (DSERR_BADFORMAT)."},
      {&Plat::TSoundFaults::PrimaryPlay, Plat::SoundErrInvalidCall,
       "Error setting primary buffer to continuous play mode (DSERR_INVALIDCALL)."},
  };
  for (const TCase& c : cases) {
    Plat::SoundFaults() = {};
    // All faults are cleared and then only this case's field is set, so each message can come only
    // from its own step.
    Plat::SoundFaults().*c.Fault = c.Code;
    DSFrame::TDSFramework f(nullptr);
    try {
      f.Initialize(-1, Unthreaded, 16, 3, 500, 44100, 16, 2);
      // ADD_FAILURE does not end the test, so a step that failed to throw still lets the remaining
      // cases run.
      ADD_FAILURE() << c.Message;
    } catch (const EDirectSoundError& e) {
      EXPECT_STREQ(e.what(), c.Message);
      // The exception keeps the result code as well as the text.
      EXPECT_EQ(e.Code, c.Code);
    }
  }
  Plat::SoundFaults() = {};
  Make();
  Plat::SoundFaults().SecondaryBuffer = Plat::SoundErrBadFormat;
  auto s = RampStream(100);
  try {
    F->PlayStream(s.get(), 0, 100, false, false);
    FAIL();
  } catch (const EDirectSoundError& e) {
    EXPECT_STREQ(e.what(), "Error creating secondary buffer (DSERR_BADFORMAT).");
  }
  // A play whose secondary buffer could not be made leaves no track marked as used.
  EXPECT_EQ(F->UsedTracks, 0);
}

TEST_F(SoundFramework, InitializeKeepsItsLimits) {
  // The 20 asked for is raised to a BufferMs of 50.
  Make(Unthreaded, 20);
  EXPECT_EQ(F->BufferMs, 50);
  EXPECT_EQ(F->Device, F->PrimaryDevice);
  EXPECT_EQ(F->TrackCount, 16);
  EXPECT_EQ(F->PersistentTrackCount, 3);
  // Device 7 falls back to the primary device, and the 8-bit mono format gives a BlockAlign of 1.
  F->Initialize(7, Unthreaded, 4, 1, 500, 22050, 8, 1);
  EXPECT_EQ(F->Device, F->PrimaryDevice);
  EXPECT_EQ(F->Format.BlockAlign, 1u);
  auto s = RampStream(100);
  EXPECT_EQ(F->PlayStream(s.get(), 0, 100, false, false), 1);
  // The buffer follows the stream rather than the 22050 Hz 8-bit primary: 22050 × 4 = 88200 bytes,
  // which is 0.5 s of 44100 Hz 16-bit stereo.
  EXPECT_EQ(Track(1).BufferBytes, 22050 * 4);  // half a second at the stream's format
}

TEST_F(SoundFramework, EffectsGetOnlyTheNonPersistentTracks) {
  Make();
  std::vector<std::unique_ptr<TAudioStream>> streams;
  for (int i = 0; i < 13; ++i) {
    streams.push_back(RampStream(100));
    // With 16 tracks, 3 of them persistent, effects get tracks 3 to 15, which makes 13 in all.
    EXPECT_EQ(F->PlayStream(streams.back().get(), 0, 100, false, false), 3 + i);
  }
  auto extra = RampStream(100);
  // A full set returns -1 when the last argument is false, and throws when it is true.
  EXPECT_EQ(F->PlayStream(extra.get(), 0, 100, false, false), -1);
  try {
    F->PlayStream(extra.get(), 0, 100, false, true);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "All tracks are used.");
  }
  // A free track whose buffer has the stream's format comes first.
  const std::vector<i16> mono(50, 7);
  TAXStream monoStream;
  AudioTest::OpenOn(monoStream, Builder::WriteAX({22050, 16, 1, 2}, mono.data(), 50, false));
  F->Stop(3);
  F->Stop(4);
  EXPECT_EQ(F->PlayStream(&monoStream, 0, 100, false, false), 3);
  F->Stop(3);
  // Track 3 now holds a mono buffer, so the stereo stream takes the free stereo track 4 and leaves
  // 3 for the mono stream.
  EXPECT_EQ(F->PlayStream(streams[0].get(), 0, 100, false, false), 4);
  EXPECT_EQ(F->PlayStream(&monoStream, 0, 100, false, false), 3);
}

TEST_F(SoundFramework, AShortStreamIsHeardWholeThenItsTrackEnds) {
  Make();
  auto s = RampStream(1000);
  const int track = F->PlayStream(s.get(), 0, 100, false, false);
  // 1000 frames × 4 bytes per 16-bit stereo frame gives the 4000-byte end.
  EXPECT_EQ(Track(track).EndMark, 4000);
  // That is 4410 frames, or 100 ms at 44100 Hz, plus 882 more so that the end is reached and seen.
  const std::vector<i16> left = Play(4410 + 2 * 441);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(left[i], Ramp(i)) << i;
  for (std::size_t i = 1000; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
  EXPECT_FALSE(F->IsPlaying(track));
  EXPECT_EQ(F->UsedTracks, 0);
}

TEST_F(SoundFramework, AStreamWithNothingInItEndsToo) {
  Make();
  // Both plain and looped empty streams must give their track up.
  for (u32 flags : {0u, DSFrame::tfLoop}) {
    auto s = RampStream(0);
    const int track = F->PlayStream(s.get(), flags, 100, false, false);
    Play(4410 + 2 * 441);
    EXPECT_FALSE(F->IsPlaying(track)) << flags;
  }
}

TEST_F(SoundFramework, ALoopShorterThanTheBufferRepeats) {
  Make();
  auto s = RampStream(1000);
  const int track = F->PlayStream(s.get(), DSFrame::tfLoop, 100, false, false);
  const std::vector<i16> left = Play(3 * 4410);
  // A 1000-frame loop repeats with no seam across three 4410-frame stretches.
  for (std::size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], Ramp(static_cast<i32>(i % 1000))) << i;
  EXPECT_TRUE(F->IsPlaying(track));
  EXPECT_EQ(Track(track).Buffer->Underruns(), 0u);
}

// Music as the game plays it: an MP3 that loops ends in a short read, and
// the rewind starts it again as a fresh decode, without a sample lost.
TEST_F(SoundFramework, AnMp3LoopJoinsItsEndToItsStartWhole) {
  std::vector<i16> tone(2 * 11025);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<i16>(9000 * std::sin(static_cast<double>(i / 2) * 0.05 + static_cast<double>(i % 2)));
  const std::string mp3 = Builder::EncodeMP3(tone, 44100, 2, 128);
  TMP3Stream fresh;
  AudioTest::OpenOn(fresh, mp3);
  std::vector<i16> once;
  i16 frame[2];
  while (fresh.Read(frame, 1) == 1) once.push_back(frame[0]);
  ASSERT_GT(once.size(), 10000u);
  Make();
  auto s = std::make_unique<TMP3Stream>();
  AudioTest::OpenOn(*s, mp3);
  F->PlayOnTrack(0, s.get(), 100, 0, false, true);
  const std::vector<i16> left = Play(static_cast<int>(once.size()) * 3);
  // A tolerance of 1 allows for rounding, and i % once.size() lines each pass up with the
  // reference.
  for (std::size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(left[i], once[i % once.size()], 1) << i;
}

TEST_F(SoundFramework, RefillsKeepALongStreamWithoutGaps) {
  Make();
  auto s = RampStream(3 * 44100);
  const int track = F->PlayStream(s.get(), 0, 100, false, false);
  Plat::TSoundBuffer* buffer = Track(track).Buffer;
  const std::vector<i16> left = Play(3 * 44100, 512);
  for (i32 i = 0; i < 3 * 44100; ++i) ASSERT_EQ(left[static_cast<std::size_t>(i)], Ramp(i)) << i;
  // Three seconds played in steps, and the refills never let the buffer run dry.
  EXPECT_EQ(buffer->Underruns(), 0u);
  // The position is the stream's after the last refill, up to a buffer ahead.
  Make();
  auto t = RampStream(3 * 44100);
  F->PlayStream(t.get(), 0, 100, false, false);
  Play(44100);
  // 44100 frames in, the position lies between 44100 and one 4410-frame buffer beyond.
  EXPECT_GE(F->GetPositionNoLock(3), 44100);
  EXPECT_LE(F->GetPositionNoLock(3), 44100 + 4410);
}

TEST_F(SoundFramework, TracksShareAPreloadedStreamEachAtItsOwnPlace) {
  Make();
  Builder::TAudioListBuilder b;
  b.Add(1, AudioEntryAX, RampFile(20000));
  TAudioList list;
  list.Open(new Data::TMemoryStream(b.Bytes()), true);
  TAudioStream* shared = list.FindStream(1);
  F->PlayStream(shared, 0, 100, false, false);
  Play(441 * 5);
  // The second play of the same stream starts 441 × 5 = 2205 frames after the first.
  F->PlayStream(shared, 0, 100, false, false);
  const std::vector<i16> left = Play(441 * 20);
  for (std::size_t i = 0; i < left.size(); ++i)
    ASSERT_EQ(left[i], Ramp(static_cast<i32>(i) + 441 * 5) + Ramp(static_cast<i32>(i))) << i;
}

TEST_F(SoundFramework, StopAllLeavesPausedTracksAndCloseReleasesThem) {
  Make();
  auto music = RampStream(44100), effect = RampStream(44100);
  F->PlayOnTrack(0, music.get(), 100, 0, false, true);
  F->PlayStream(effect.get(), 0, 100, false, false);
  F->FadeOut(0);
  Clock.Advance(1500);
  F->Update();
  // After the fade and 1500 ms, track 0 is still held but no longer playing.
  EXPECT_TRUE(Track(0).Flags & DSFrame::tfUsed);
  EXPECT_FALSE(F->IsPlaying(0));
  F->StopAll();
  // StopAll frees the effect track and keeps the paused track 0.
  EXPECT_EQ(F->UsedTracks, 1);
  EXPECT_TRUE(Track(0).Flags & DSFrame::tfUsed);
  F->Close();
  // Close releases every track, paused ones included, and leaves none.
  EXPECT_EQ(F->UsedTracks, 0);
  EXPECT_EQ(F->TrackCount, 0);
}

}  // namespace
