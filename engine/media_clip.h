// AudioClip and VideoClip: the engine's sound and video assets as far as this host needs them.
// Nothing here plays: a clip is a named plain object over its file's bytes (loaded from a
// package entry of type AudioClip or VideoClip, or made directly) that records how often it was
// asked to play. Its length in seconds is set by whoever makes it, or taken from the bytes as if
// they were 16-bit mono samples at 8000 Hz (16000 bytes a second). Copies (Object::Instantiate)
// share nothing with their original but the bytes' length, the length and the name.
//
// Main thread only, like every object. The package that loaded a clip owns it (see
// engine/asset_bundle.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/object.h"

namespace engine {

// What the two clip kinds share: the name, the bytes' length and the play count.
template <class Clip>
class MediaClip : public Object {
 public:
  explicit MediaClip(std::string name, std::uint64_t byteLength = 0)
      : Object(Kind::Plain, std::move(name)), m_byteLength(byteLength) {}
  static constexpr double kBytesPerSecond = 16000;

  std::uint64_t byteLength() const { return m_byteLength; }
  // Seconds.
  float length() const {
    return m_length >= 0 ? m_length : static_cast<float>(m_byteLength / kBytesPerSecond);
  }
  void set_length(float seconds) { m_length = seconds; }
  int playCount() const { return m_playCount; }
  void Play() { ++m_playCount; }

 protected:
  std::unique_ptr<Object> CopyPlain() const override {
    auto copy = std::make_unique<Clip>(name(), m_byteLength);
    copy->set_length(m_length);
    return copy;
  }

 private:
  std::uint64_t m_byteLength;
  float m_length = -1;  // below 0: from the bytes
  int m_playCount = 0;
};

class AudioClip final : public MediaClip<AudioClip> {
 public:
  using MediaClip::MediaClip;
};

class VideoClip final : public MediaClip<VideoClip> {
 public:
  using MediaClip::MediaClip;
};

}  // namespace engine
