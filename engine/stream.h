// Stream, FileStream and MemoryStream: byte streams that content packages can be opened from
// (AssetBundle::LoadFromStream). Read keeps the (array, offset, count) form so that a derived
// stream can change what a read returns, as the scrambled package streams do.
//
// A stream is used by one thread at a time (the main thread for packages). Whoever makes a stream
// owns it; a package opened from a stream shares it (std::shared_ptr) while it is open and reads
// from it when an asset is loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// The file error a FileStream raises when its file cannot be opened.
class IOException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

 protected:
  Stream() = default;
};

class FileStream : public Stream {
 public:
  // Opens an existing file; raises IOException when it cannot be opened.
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
