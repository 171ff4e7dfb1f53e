#include "assets/encypt_bundle_stream.h"

namespace assets {

namespace {
// The first read starts at the beginning of the stream: its first byte is the package's first
// byte. A read that returned nothing has nothing to restore.
void RestoreFirstByte(std::uint8_t* array, int offset, int read, bool& isFirstRead) {
  if (!isFirstRead) return;
  isFirstRead = false;
  if (read > 0) array[offset] ^= EncyptBundleStream::KEY;
}
}  // namespace

int EncyptBundleStream::Read(std::uint8_t* array, int offset, int count) {
  int read = engine::FileStream::Read(array, offset, count);
  RestoreFirstByte(array, offset, read, isFirstRead);
  return read;
}

int EncyptMemoryStream::Read(std::uint8_t* array, int offset, int count) {
  int read = engine::MemoryStream::Read(array, offset, count);
  RestoreFirstByte(array, offset, read, isFirstRead);
  return read;
}

}  // namespace assets
