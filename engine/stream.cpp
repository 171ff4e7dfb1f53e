#include "engine/stream.h"

#include <algorithm>
#include <cstring>

namespace engine {

std::string_view CodeText(StreamCode code) {
  switch (code) {
    case StreamCode::kOk:
      return "success";
    case StreamCode::kCannotOpen:
      return "cannot open the file";
  }
  return "unknown stream code";
}

FileStream::FileStream(const std::string& path, FileAccess access) : m_path(path) {
  const char* mode = access == FileAccess::Read ? "rb" : "r+b";
  m_file = std::fopen(path.c_str(), mode);
  if (!m_file) {
    set_status(Failure(StreamCode::kCannotOpen, "Could not open file \"" + path + "\""));
    return;
  }
  if (std::fseek(m_file, 0, SEEK_END) == 0) {
    long end = std::ftell(m_file);
    m_length = end < 0 ? 0 : end;
  }
  std::fseek(m_file, 0, SEEK_SET);
}

FileStream::~FileStream() { Close(); }

int FileStream::Read(std::uint8_t* array, int offset, int count) {
  if (!m_file || !array || offset < 0 || count <= 0) return 0;
  std::size_t n = std::fread(array + offset, 1, static_cast<std::size_t>(count), m_file);
  m_position += static_cast<std::int64_t>(n);
  return static_cast<int>(n);
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  if (!m_file) return -1;
  std::int64_t base = origin == SeekOrigin::Begin     ? 0
                      : origin == SeekOrigin::Current ? m_position
                                                      : m_length;
  std::int64_t target = base + offset;
  if (target < 0 || std::fseek(m_file, static_cast<long>(target), SEEK_SET) != 0) return -1;
  m_position = target;
  return m_position;
}

void FileStream::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

MemoryStream::MemoryStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : m_bytes(bytes ? std::move(bytes) : std::make_shared<const std::vector<std::uint8_t>>()) {}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : m_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

std::int64_t MemoryStream::Length() const { return static_cast<std::int64_t>(m_bytes->size()); }

int MemoryStream::Read(std::uint8_t* array, int offset, int count) {
  if (m_closed || !array || offset < 0 || count <= 0) return 0;
  std::int64_t left = Length() - m_position;
  if (left <= 0) return 0;
  std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, count));
  std::memcpy(array + offset, m_bytes->data() + m_position, n);
  m_position += static_cast<std::int64_t>(n);
  return static_cast<int>(n);
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  if (m_closed) return -1;
  std::int64_t base = origin == SeekOrigin::Begin     ? 0
                      : origin == SeekOrigin::Current ? m_position
                                                      : Length();
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  m_position = target;
  return m_position;
}

}  // namespace engine
