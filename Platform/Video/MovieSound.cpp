// A video's sound track decoded whole, for the mix of an export.
#include <algorithm>
#include <cstdint>

#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MediaSource.h"
#include "Platform/Video/SoundMix.h"

namespace platform {

// Clears Out and OffsetMs first. Returns false when opening throws, when there is no decodable
// sound, or on any later exception; otherwise Out holds interleaved floats at SoundMix::Rate and
// SoundMix::Channels.
bool video::DecodeMovieSoundTrack(const std::string& FileName, std::vector<float>& Out, double& OffsetMs) {
  Out.clear();
  OffsetMs = 0;
  try {
    video::MediaSource Source(FileName, 1);
    if (!Source.HasSound()) return false;
    video::SoundConverter Converter(SoundMix::Rate, SoundMix::Channels);
    video::PacketPtr Packet = video::MakePacket();
    video::FramePtr Frame = video::MakeFrame();
    std::vector<std::int16_t> Samples;
    bool First = true;
    // Takes every frame the decoder has ready. The first frame's media time, never below 0,
    // becomes OffsetMs.
    auto Receive = [&] {
      while (avcodec_receive_frame(Source.SoundDecoder(), Frame.get()) >= 0) {
        if (First) {
          OffsetMs = std::max(0.0, Source.MediaTimeMs(video::StreamKind::Sound, Frame.get(), 0));
          First = false;
        }
        Converter.Convert(Frame.get(), Samples);
        av_frame_unref(Frame.get());
      }
    };
    while (Source.ReadPacket(Packet.get())) {
      if (Packet->stream_index != Source.SoundStream()) continue;
      if (avcodec_send_packet(Source.SoundDecoder(), Packet.get()) >= 0) Receive();
    }
    // A null packet flushes the decoder so that the frames it still holds are received.
    avcodec_send_packet(Source.SoundDecoder(), nullptr);
    Receive();
    Out.reserve(Samples.size());
    // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
    for (std::int16_t S : Samples) Out.push_back(static_cast<float>(S) / 32768.0f);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
