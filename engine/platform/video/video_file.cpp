/*
 * Opens a film file with the FFmpeg libraries and hands out its pictures as RGB565 frames scaled
 * to a chosen size and its sound as interleaved 16-bit stereo at SoundRate, one block per call.
 * The constructor identifies the container from the first bytes, limits the libraries to film
 * demultiplexers, film decoders and plain file access, picks the best video stream and, where it
 * decodes, a sound stream, and discards all other streams. NextPicture and NextSound both run
 * Decode, which feeds each decoder from its own queue of read-ahead packets in TState; reading for
 * one side can fill the other's queue. Seek flushes decoders and resampler and empties the queues
 * through Restart. Each result lands in LastPicture or LastSound, overwritten by the next call.
 */
#include "engine/platform/video/video_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>

#include "engine/platform/system/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Plat {

namespace {

// A damaged file is skipped without a word: the libraries stay silent.
void QuietLibraries() {
  // The log level is global to the libraries; call_once sets it once, however many films are
  // opened, even from several threads at once.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The codecs films come in; a data file reaches no other decoder.
bool FilmCodec(AVCodecID id) {
  // Both picture and sound codecs are listed: Playable and both decoder whitelists use this one
  // list.
  switch (id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_AV1:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_THEORA:
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_U8:
      return true;
    default:
      return false;
  }
}

// The names of every decoder of those codecs, for the libraries' own
// look at the streams.
const std::string& FilmDecoderNames() {
  // Built on the first call by walking every codec the linked libraries register, keeping decoders
  // of a FilmCodec id; several decoders of one id are all kept, joined by commas as the whitelist
  // options take them.
  static const std::string names = [] {
    std::string list;
    void* at = nullptr;
    while (const AVCodec* c = av_codec_iterate(&at)) {
      if (!av_codec_is_decoder(c) || !FilmCodec(c->id)) continue;
      if (!list.empty()) list += ',';
      list += c->name;
    }
    return list;
  }();
  return names;
}

// The container, told by the file's first bytes: only the demultiplexers
// of the containers films come in ever see a data file.
const char* FilmContainer(const std::string& nativePath) {
  // Exactly 12 bytes are needed; a shorter or unreadable file gets nullptr, which the constructor
  // turns into TVideoError.
  unsigned char b[12] = {};
  std::ifstream in(nativePath, std::ios::binary);
  in.read(reinterpret_cast<char*>(b), sizeof b);
  if (in.gcount() != static_cast<std::streamsize>(sizeof b)) return nullptr;
  // Compares the text at that offset without its terminator.
  const auto at = [&](int offset, const char* text) { return std::memcmp(b + offset, text, std::strlen(text)) == 0; };
  if (at(0, "RIFF") && at(8, "AVI ")) return "avi";
  if (at(0, "OggS")) return "ogg";
  if (b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3) return "matroska";
  if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA) return "mpeg";
  // In this family the box name sits at offset 4, after the box's size.
  for (const char* box : {"ftyp", "moov", "mdat", "free", "wide", "skip"})
    if (at(4, box)) return "mov";
  return nullptr;
}

// Must name every demultiplexer FilmContainer can return, or the format whitelist would refuse a
// file it recognised.
constexpr const char* FilmContainers = "avi,ogg,matroska,mpeg,mov";

// A film codec whose decoder the libraries have.
bool Playable(const AVStream* stream) {
  // A decoder that exists is still refused for a codec outside FilmCodec; a null from
  // avcodec_find_decoder means the libraries lack one.
  return FilmCodec(stream->codecpar->codec_id) && avcodec_find_decoder(stream->codecpar->codec_id);
}

// The codec's name, or the file's code for one the libraries do not know.
std::string CodecName(const AVStream* stream) {
  // Where the libraries know no codec id, the stream's four-character tag is shown instead.
  if (stream->codecpar->codec_id != AV_CODEC_ID_NONE) return avcodec_get_name(stream->codecpar->codec_id);
  char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
  return av_fourcc_make_string(tag, stream->codecpar->codec_tag);
}

// An opened decoder the caller owns, or nullptr when the stream is not Playable or any step fails;
// the whitelist is given again so only a film decoder opens.
AVCodecContext* OpenDecoder(AVStream* stream, int threads) {
  if (!Playable(stream)) return nullptr;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = threads;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "codec_whitelist", FilmDecoderNames().c_str(), 0);
  const bool ok = avcodec_parameters_to_context(c, stream->codecpar) >= 0 && avcodec_open2(c, codec, &options) >= 0;
  av_dict_free(&options);
  // avcodec_free_context sets c to null, so failure returns nullptr.
  if (!ok) avcodec_free_context(&c);
  return c;
}

// Indexes of the per-side arrays in TState.
constexpr int PictureSide = 0, SoundSide = 1;

}  // namespace

// Owns every library object of one film; the destructor frees them.
struct TVideoFile::TState {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Video = nullptr;
  AVCodecContext* Sound = nullptr;
  int VideoIndex = -1, SoundIndex = -1;
  SwsContext* Scaler = nullptr;
  SwrContext* Resampler = nullptr;
  // What the resampler was made for; a stream may change it midway.
  int ResamplerRate = 0, ResamplerFormat = -1, ResamplerChannels = 0;
  // What an old resampler still held when the format changed.
  std::vector<std::int16_t> ResamplerTail;
  // A scratch packet for av_read_frame; packets kept in the queues are separate allocations moved
  // out of it.
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  int OutWidth = 1, OutHeight = 1;
  bool SoundWanted = true;
  // Per side: packets read ahead for it, their bytes, the decoder told
  // that the input ended, and no more to come.
  std::deque<AVPacket*> Packets[2];
  std::size_t Bytes[2] = {0, 0};
  bool Flushed[2] = {false, false};
  bool Ended[2] = {false, false};
  bool InputEnded = false;
  // The file's time that counts as 0: the earlier start of the two streams.
  double Origin = 0;
  // Where the next picture or sound block is expected to start, used for a frame without a time
  // stamp.
  double NextPictureTime = 0, NextSoundTime = 0;
  std::string UnplayedSoundCodec;

  // The queues go first; the free calls take null, so a state a throwing constructor left half
  // built is freed the same way.
  ~TState() {
    ClearPackets();
    sws_freeContext(Scaler);
    swr_free(&Resampler);
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Video);
    avcodec_free_context(&Sound);
    avformat_close_input(&Format);
  }

  // Precondition: the side's queue is not empty; Bytes stays equal to the sum of the queued sizes.
  void DropOldest(int side) {
    AVPacket* p = Packets[side].front();
    Packets[side].pop_front();
    Bytes[side] -= static_cast<std::size_t>(p->size);
    av_packet_free(&p);
  }

  void ClearPackets() {
    for (const int side : {PictureSide, SoundSide})
      while (!Packets[side].empty()) DropOldest(side);
  }

  // Start-over state after opening or a seek.
  void Restart() {
    ClearPackets();
    InputEnded = false;
    Flushed[PictureSide] = Flushed[SoundSide] = false;
    Ended[PictureSide] = false;
    // Without a sound decoder, or with sound not wanted, the sound side is over at once and
    // NextSound returns End without reading.
    Ended[SoundSide] = !Sound || !SoundWanted;
    ResamplerTail.clear();
  }

  // Reads one packet into the queue of its side; other streams' packets go.
  void ReadPacket() {
    if (av_read_frame(Format, Packet) < 0) {
      // A damaged rest of the file ends it too.
      InputEnded = true;
      return;
    }
    const int side = Packet->stream_index == VideoIndex ? PictureSide
                     : Packet->stream_index == SoundIndex ? SoundSide
                                                          : -1;
    // Packets of streams not played, of an ended side or of unwanted sound are released and Packet
    // is reused.
    if (side < 0 || Ended[side] || (side == SoundSide && !SoundWanted)) {
      av_packet_unref(Packet);
      return;
    }
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      av_packet_unref(Packet);
      throw std::bad_alloc();
    }
    // Moving leaves Packet blank for the next read.
    av_packet_move_ref(kept, Packet);
    try {
      Packets[side].push_back(kept);
    } catch (...) {
      // Where the deque cannot grow, the packet is freed before the exception goes on.
      av_packet_free(&kept);
      throw;
    }
    Bytes[side] += static_cast<std::size_t>(kept->size);
    // Sound never holds the pictures up: beyond the bound its oldest goes.
    while (Bytes[SoundSide] > MaxReadAhead) DropOldest(SoundSide);
  }

  // Seconds of a time stamp from the file's start; false when it has none.
  bool Seconds(int stream, std::int64_t stamp, double& seconds) const {
    if (stamp == AV_NOPTS_VALUE) return false;
    // A stamp of 90000 in a time base of 1/90000 with Origin 0.5 gives 0.5 s.
    seconds = static_cast<double>(stamp) * av_q2d(Format->streams[stream]->time_base) - Origin;
    return true;
  }
};

// Each failed check throws TVideoError; State is already built, so its destructor frees what was
// opened.
TVideoFile::TVideoFile(const std::string& path, int decoderThreads) : State(std::make_unique<TState>()) {
  QuietLibraries();
  TState& s = *State;
  const std::string native = NativePath(path);
  const char* container = FilmContainer(native);
  if (!container) throw TVideoError();
  s.Format = avformat_alloc_context();
  if (!s.Format) throw TVideoError();
  s.Format->format_whitelist = av_strdup(FilmContainers);
  s.Format->codec_whitelist = av_strdup(FilmDecoderNames().c_str());
  s.Format->protocol_whitelist = av_strdup("file");
  // The explicit "file:" keeps a path containing a colon from being read as another protocol's
  // address.
  const std::string url = "file:" + native;
  // The demultiplexer is the one chosen from the first bytes, not the libraries' own guess.
  if (avformat_open_input(&s.Format, url.c_str(), av_find_input_format(container), nullptr) < 0) throw TVideoError();
  if (avformat_find_stream_info(s.Format, nullptr) < 0) throw TVideoError();
  s.VideoIndex = av_find_best_stream(s.Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s.VideoIndex < 0) throw TVideoError();
  // An unplayable picture codec throws with its name, for a message.
  if (!Playable(s.Format->streams[s.VideoIndex])) throw TVideoError(CodecName(s.Format->streams[s.VideoIndex]));
  s.Video = OpenDecoder(s.Format->streams[s.VideoIndex], decoderThreads);
  if (!s.Video || s.Video->width <= 0 || s.Video->height <= 0 || s.Video->width > MaxSide ||
      s.Video->height > MaxSide)
    throw TVideoError();
  // The video stream is given as related, so a sound stream belonging to it is preferred.
  s.SoundIndex = av_find_best_stream(s.Format, AVMEDIA_TYPE_AUDIO, -1, s.VideoIndex, nullptr, 0);
  // A film whose sound cannot be decoded plays silent.
  if (s.SoundIndex >= 0) {
    s.Sound = OpenDecoder(s.Format->streams[s.SoundIndex], 1);
    // A playable sound codec whose decoder fails to open leaves UnplayedSoundCodec empty.
    if (!Playable(s.Format->streams[s.SoundIndex])) s.UnplayedSoundCodec = CodecName(s.Format->streams[s.SoundIndex]);
  }
  if (!s.Sound) s.SoundIndex = -1;
  // Discarded streams are skipped by the demultiplexer, so ReadPacket sees fewer packets.
  for (unsigned i = 0; i < s.Format->nb_streams; ++i)
    if (static_cast<int>(i) != s.VideoIndex && static_cast<int>(i) != s.SoundIndex)
      s.Format->streams[i]->discard = AVDISCARD_ALL;
  // With video starting at 1.0 s and sound at 0.8 s, Origin is 0.8: sound starts at 0, the first
  // picture at 0.2. Without start times Origin stays 0.
  bool first = true;
  for (const int index : {s.VideoIndex, s.SoundIndex}) {
    const AVStream* stream = index >= 0 ? s.Format->streams[index] : nullptr;
    if (!stream || stream->start_time == AV_NOPTS_VALUE) continue;
    const double start = static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
    s.Origin = first ? start : std::min(s.Origin, start);
    first = false;
  }
  s.Packet = av_packet_alloc();
  s.Frame = av_frame_alloc();
  if (!s.Packet || !s.Frame) throw TVideoError();
  s.Restart();
  // Output starts at the film's own size.
  SetOutputSize(s.Video->width, s.Video->height);
}

TVideoFile::~TVideoFile() = default;

int TVideoFile::Width() const { return State->Video->width; }
int TVideoFile::Height() const { return State->Video->height; }
bool TVideoFile::HasSound() const { return State->Sound != nullptr; }
const std::string& TVideoFile::UnplayedSoundCodec() const { return State->UnplayedSoundCodec; }

double TVideoFile::PixelAspect() const {
  const TState& s = *State;
  const AVRational r = av_guess_sample_aspect_ratio(s.Format, s.Format->streams[s.VideoIndex], nullptr);
  // A missing, zero or negative ratio counts as square pixels.
  if (r.num <= 0 || r.den <= 0) return 1;
  const double aspect = av_q2d(r);
  // Beyond any real film's: a damaged header.
  return aspect >= 0.1 && aspect <= 10 ? aspect : 1;
}

void TVideoFile::SetSoundWanted(bool wanted) {
  TState& s = *State;
  s.SoundWanted = wanted;
  // Discarding sound packets spares the read; the queued ones are dropped and the side ended.
  if (s.SoundIndex >= 0) s.Format->streams[s.SoundIndex]->discard = wanted ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  if (!wanted) {
    while (!s.Packets[SoundSide].empty()) s.DropOldest(SoundSide);
    s.Ended[SoundSide] = true;
  }
}

void TVideoFile::SetOutputSize(int width, int height) {
  // 0 becomes 1, MaxSide + 1 becomes MaxSide.
  State->OutWidth = width < 1 ? 1 : width > MaxSide ? MaxSide : width;
  State->OutHeight = height < 1 ? 1 : height > MaxSide ? MaxSide : height;
}

bool TVideoFile::Seek(double seconds) {
  TState& s = *State;
  const AVStream* stream = s.Format->streams[s.VideoIndex];
  // Seconds from the film's start, shifted back by Origin into the video stream's time base: 10 s,
  // Origin 0.5, base 1/1000 gives 10500.
  const auto target = static_cast<std::int64_t>((seconds + s.Origin) / av_q2d(stream->time_base));
  // The backward flag lands at or before the target, so pictures may come earlier than asked.
  if (av_seek_frame(s.Format, s.VideoIndex, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(s.Video);
  if (s.Sound) avcodec_flush_buffers(s.Sound);
  // Re-initialising drops the samples the resampler still held from before the seek.
  if (s.Resampler) swr_init(s.Resampler);
  s.Restart();
  return true;
}

TVideoPart TVideoFile::NextPicture() { return Decode(true); }

TVideoPart TVideoFile::NextSound() { return Decode(false); }

// Takes a decoded frame where the decoder has one; on EAGAIN it sends the side's next queued
// packet, flushes the decoder once the input ended, or reads one more packet, then tries again.
TVideoPart TVideoFile::Decode(bool picture) {
  TState& s = *State;
  const int side = picture ? PictureSide : SoundSide;
  AVCodecContext* c = picture ? s.Video : s.Sound;
  if (!c || s.Ended[side]) return TVideoPart::End;
  for (;;) {
    const int r = avcodec_receive_frame(c, s.Frame);
    if (r >= 0) {
      const bool usable = picture ? TakePicture() : TakeSound();
      av_frame_unref(s.Frame);
      if (usable) return picture ? TVideoPart::Picture : TVideoPart::Sound;
      continue;
    }
    // The decoder's end, or one it cannot go on from.
    if (r != AVERROR(EAGAIN) || (s.Flushed[side] && s.Packets[side].empty())) {
      s.Ended[side] = true;
      while (!s.Packets[side].empty()) s.DropOldest(side);
      // The resampler's last samples come back as one more Sound block; the next call finds the
      // side ended and returns End.
      if (!picture && FlushResampler()) return TVideoPart::Sound;
      return TVideoPart::End;
    }
    if (!s.Packets[side].empty()) {
      // A packet the decoder refuses is passed over.
      avcodec_send_packet(c, s.Packets[side].front());
      s.DropOldest(side);
      continue;
    }
    if (s.InputEnded) {
      // Flushing lets the decoder give what it still holds.
      avcodec_send_packet(c, nullptr);
      s.Flushed[side] = true;
      continue;
    }
    // Sound reads no further while pictures hold more than MaxReadAhead: the caller must take
    // pictures before sound goes on. Picture reads have no such stop; ReadPacket trims the sound
    // queue instead.
    if (!picture && s.Bytes[PictureSide] > MaxReadAhead) return TVideoPart::Later;
    // The packet read may go to the other side's queue; the loop then looks again.
    s.ReadPacket();
  }
}

// Converts the picture just received; false when it cannot be shown.
bool TVideoFile::TakePicture() {
  TState& s = *State;
  AVFrame* f = s.Frame;
  if (f->width <= 0 || f->height <= 0 || f->width > MaxSide || f->height > MaxSide) return false;
  // The cached context is reused while input size, pixel format and output size stay the same, and
  // rebuilt otherwise.
  s.Scaler = sws_getCachedContext(s.Scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), s.OutWidth,
                                  s.OutHeight, AV_PIX_FMT_RGB565LE, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.Scaler) return false;
  LastPicture.Width = s.OutWidth;
  LastPicture.Height = s.OutHeight;
  LastPicture.Pixels.resize(static_cast<std::size_t>(s.OutWidth) * static_cast<std::size_t>(s.OutHeight));
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(LastPicture.Pixels.data()), nullptr, nullptr, nullptr};
  // RGB565 packs each pixel into two bytes, so a row is twice OutWidth bytes.
  int strides[4] = {s.OutWidth * 2, 0, 0, 0};
  if (sws_scale(s.Scaler, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return false;
  double t = 0;
  LastPicture.Time = s.Seconds(s.VideoIndex, f->best_effort_timestamp, t) ? t : s.NextPictureTime;
  const AVRational rate = s.Format->streams[s.VideoIndex]->avg_frame_rate;
  // At 25 frames a second the next picture is expected 0.04 s later; 0.04 s is also taken without
  // a valid rate.
  s.NextPictureTime = LastPicture.Time + (rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04);
  return true;
}

// Converts the sound just received; false when it gave nothing to play.
bool TVideoFile::TakeSound() {
  TState& s = *State;
  AVFrame* f = s.Frame;
  const int channels = f->ch_layout.nb_channels;
  if (f->sample_rate <= 0 || channels <= 0 || channels > 64 || f->nb_samples <= 0) return false;
  // A change of rate, sample format or channel count midstream needs a new resampler.
  if (!s.Resampler || s.ResamplerRate != f->sample_rate || s.ResamplerFormat != f->format ||
      s.ResamplerChannels != channels) {
    // What the old one still holds is played before the new sound.
    if (FlushResampler()) s.ResamplerTail = LastSound.Samples;
    swr_free(&s.Resampler);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    // An unspecified channel order gets the default layout for that many channels.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, channels);
    else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
      return false;
    const int made = swr_alloc_set_opts2(&s.Resampler, &stereo, AV_SAMPLE_FMT_S16, SoundRate, &in,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || swr_init(s.Resampler) < 0) {
      swr_free(&s.Resampler);
      return false;
    }
    s.ResamplerRate = f->sample_rate;
    s.ResamplerFormat = f->format;
    s.ResamplerChannels = channels;
  }
  // An upper bound of stereo frames out for this many in, including what the resampler held.
  const int room = swr_get_out_samples(s.Resampler, f->nb_samples);
  if (room <= 0) return false;
  const std::size_t tail = s.ResamplerTail.size();
  // Two values per stereo frame, after any tail of the old resampler.
  LastSound.Samples.resize(tail + static_cast<std::size_t>(room) * 2);
  std::copy(s.ResamplerTail.begin(), s.ResamplerTail.end(), LastSound.Samples.begin());
  s.ResamplerTail.clear();
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(LastSound.Samples.data() + tail)};
  const int got = swr_convert(s.Resampler, out, room, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
  LastSound.Samples.resize(tail + static_cast<std::size_t>(std::max(got, 0)) * 2);
  if (LastSound.Samples.empty()) return false;
  double t = 0;
  if (tail > 0)
    LastSound.Time = s.NextSoundTime - static_cast<double>(tail / 2) / SoundRate;
  else
    LastSound.Time = s.Seconds(s.SoundIndex, f->best_effort_timestamp, t) ? t : s.NextSoundTime;
  // NextSoundTime moves on by the frames just given: values halved, over SoundRate.
  s.NextSoundTime = LastSound.Time + static_cast<double>(LastSound.Samples.size() / 2) / SoundRate;
  return true;
}

// The sound the resampler still holds at the end, as the last block.
bool TVideoFile::FlushResampler() {
  TState& s = *State;
  if (!s.Resampler) return false;
  // With no input, the bound is what the resampler still holds.
  const int room = swr_get_out_samples(s.Resampler, 0);
  if (room <= 0) return false;
  LastSound.Samples.resize(static_cast<std::size_t>(room) * 2);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(LastSound.Samples.data())};
  // A null input drains the resampler.
  const int got = swr_convert(s.Resampler, out, room, nullptr, 0);
  if (got <= 0) return false;
  LastSound.Samples.resize(static_cast<std::size_t>(got) * 2);
  // The drained sound continues where the last block ended.
  LastSound.Time = s.NextSoundTime;
  s.NextSoundTime += static_cast<double>(got) / SoundRate;
  return true;
}

}  // namespace Plat
