#include "engine/video_player.h"

#include <filesystem>
#include <system_error>

#include "engine/application.h"
#include "engine/time.h"

namespace engine {
namespace {

bool IsUrl(const std::string& path) { return path.find("://") != std::string::npos; }

}  // namespace

bool VideoPlayer::OpenMedia(FileLocation location, const std::string& path, bool autoPlay) {
  if (path.empty()) return false;
  std::string resolved;
  switch (location) {
    case FileLocation::AbsolutePathOrURL:
      resolved = path;
      break;
    case FileLocation::RelativeToProjectFolder:
      resolved = Application::dataPath() + "/../" + path;
      break;
    case FileLocation::RelativeToStreamingAssetsFolder:
      resolved = Application::streamingAssetsPath() + "/" + path;
      break;
    case FileLocation::RelativeToDataFolder:
      resolved = Application::dataPath() + "/" + path;
      break;
    case FileLocation::RelativeToPersistentDataFolder:
      resolved = Application::persistentDataPath() + "/" + path;
      break;
    default:
      return false;
  }
  m_location = location;
  m_requestedPath = path;
  m_mediaPath = resolved;
  m_calls.push_back("Open " + resolved);
  m_playing = false;
  m_wantPlay = autoPlay;
  m_firstFrameDue = false;
  m_firstFrameShown = false;
  m_timeMs = 0;
  m_durationMs = 0;
  m_state = State::Opening;
  return true;
}

void VideoPlayer::CloseMedia() {
  if (m_state == State::Closed) return;
  m_calls.emplace_back("Close");
  Raise(EventType::Closing);
  m_state = State::Closed;
  m_playing = false;
  m_wantPlay = false;
  m_timeMs = 0;
}

void VideoPlayer::Play() {
  m_calls.emplace_back("Play");
  if (m_state == State::Opening) {
    m_wantPlay = true;
  } else if (m_state == State::Ready && !m_playing) {
    m_playing = true;
    Raise(EventType::Started);
    if (!m_firstFrameShown) m_firstFrameDue = true;
  }
}

void VideoPlayer::Pause() {
  m_calls.emplace_back("Pause");
  m_playing = false;
  m_wantPlay = false;
}

void VideoPlayer::Stop() {
  m_calls.emplace_back("Stop");
  m_playing = false;
  m_wantPlay = false;
  m_timeMs = 0;
}

void VideoPlayer::Rewind(bool pause) {
  m_calls.emplace_back(pause ? "Rewind pause" : "Rewind");
  m_timeMs = 0;
  if (pause) {
    m_playing = false;
    m_wantPlay = false;
  } else if (!m_playing) {
    Play();
  }
}

void VideoPlayer::SeekFast(float timeMs) {
  m_calls.push_back("Seek " + std::to_string(static_cast<long long>(timeMs)));
  if (m_state != State::Ready) return;
  m_timeMs = timeMs < 0 ? 0 : (timeMs > m_durationMs ? m_durationMs : timeMs);
}

void VideoPlayer::Update() {
  if (m_state == State::Opening) {
    if (IsUrl(m_mediaPath)) {
      m_durationMs = kUrlLengthMs;
    } else {
      std::error_code ec;
      const auto size = std::filesystem::file_size(m_mediaPath, ec);
      if (ec) {
        m_state = State::Failed;
        Raise(EventType::Error, 1);
        return;
      }
      m_durationMs = static_cast<double>(size) / kBytesPerSecond * 1000.0;
    }
    m_state = State::Ready;
    Raise(EventType::ReadyToPlay);
    if (m_wantPlay) Play();
    return;
  }
  if (m_state != State::Ready || !m_playing) return;
  if (m_firstFrameDue) {
    m_firstFrameDue = false;
    m_firstFrameShown = true;
    Raise(EventType::FirstFrameReady);
    return;
  }
  m_timeMs += Time::unscaledDeltaTime() * 1000.0;
  if (m_timeMs < m_durationMs) return;
  Raise(EventType::FinishedPlaying);
  if (loop) {
    m_timeMs = 0;
  } else {
    m_timeMs = m_durationMs;
    m_playing = false;
  }
}

}  // namespace engine
