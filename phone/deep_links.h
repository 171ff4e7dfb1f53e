// DeepLinks: the stand-in for the engine's deep-link notice. The launch URL is the one the
// application was opened with; a link opened while the application runs reaches every subscriber
// at the posted-task step of a later frame (phone/native_message.h PostLater).
//
// The launch URL, first that applies: the one a test set (SetLaunchURL), the device profile's
// "DeepLink" → "LaunchURL", the empty text.
//
// Main thread only; Reset() forgets the subscribers and what tests set.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace phone {

class DeepLinks {
 public:
  using Handler = std::function<void(const std::string& url)>;

  static std::string absoluteURL();
  // Returns an id for Unsubscribe.
  static int Subscribe(Handler handler);
  static void Unsubscribe(int id);
  // A link opened while the application runs.
  static void Activate(const std::string& url);

  // Tests.
  static void SetLaunchURL(std::optional<std::string> url);
  static void Reset();
};

}  // namespace phone
