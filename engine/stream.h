// Stream, FileStream and MemoryStream: byte streams that content packages can be opened from
// (AssetBundle::LoadFromStream). Read keeps the (array, offset, count) form so that a derived
// stream can change what a read returns, as the scrambled package streams do.
//
// A file that cannot be opened gives a closed FileStream whose status() says why
// (StreamCode::kCannotOpen); nothing here throws.
//
// A stream is used by one thread at a time (the main thread for packages). Whoever makes a stream
// owns it; a package opened from a stream shares it (std::shared_ptr) while it is open and reads
// from it when an asset is loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace engine {

// The streams' failure codes (0 is success).
enum class StreamCode : int {
  kOk = 0,
  kCannotOpen = 1,  // the file does not exist or cannot be opened for the access asked
};

// "cannot open the file", ...; "unknown stream code" for other values.
std::string_view CodeText(StreamCode code);

enum class SeekOrigin { Begin, Current, End };
enum class FileAccess { Read, Write, ReadWrite };

class Stream {
 public:
  virtual ~Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Reads up to `count` bytes into array[offset..]; returns the number read (0 at the end or when
  // closed). A negative offset or count reads nothing.
  virtual int Read(std::uint8_t* array, int offset, int count) = 0;
  // New position (-1 when the stream cannot seek there).
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Length() const = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() const = 0;
  // Why a stream is closed from the start (a file that cannot be opened); success otherwise, also
  // after Close.
  const Status& status() const { return m_status; }

 protected:
  Stream() = default;
  void set_status(Status status) { m_status = std::move(status); }

 private:
  Status m_status;
};

class FileStream : public Stream {
 public:
  // Opens an existing file. When it cannot be opened the stream is closed from the start and
  // status() fails with kCannotOpen and the message "Could not open file \"<path>\"".
  explicit FileStream(const std::string& path, FileAccess access = FileAccess::Read);
  ~FileStream() override;

  int Read(std::uint8_t* array, int offset, int count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Position() const override { return m_position; }
  std::int64_t Length() const override { return m_length; }
  void Close() override;
  bool IsClosed() const override { return m_file == nullptr; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  std::int64_t m_position = 0;
  std::int64_t m_length = 0;
};

// A read stream over a caller's byte array (shared, not copied).
class MemoryStream : public Stream {
 public:
  explicit MemoryStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  explicit MemoryStream(std::vector<std::uint8_t> bytes);

  int Read(std::uint8_t* array, int offset, int count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Position() const override { return m_position; }
  std::int64_t Length() const override;
  void Close() override { m_closed = true; }
  bool IsClosed() const override { return m_closed; }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
  std::int64_t m_position = 0;
  bool m_closed = false;
};

}  // namespace engine
