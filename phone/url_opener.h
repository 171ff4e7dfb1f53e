// UrlOpener: the phone's "open this address" call (the system hands the address to the store or
// the browser), as the host uses it for the store page of an application upgrade. Ours opens
// nothing: it writes "open URL <address>" to the engine log and keeps the address, so a user or a
// test can see what the program asked to open. The most recent kMaxKept addresses are kept, the
// oldest dropped first.
//
// Main thread only; Reset() forgets what was opened.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace phone {

class UrlOpener {
 public:
  static constexpr std::size_t kMaxKept = 64;

  static void OpenURL(const std::string& url);
  // The addresses opened, oldest first.
  static const std::vector<std::string>& Opened();
  static void Reset();
};

}  // namespace phone
