// Native messages: how the phone's plugins answer the application. A plugin names a scene object
// and a method and passes one text; the engine delivers it on the main thread, at the posted-task
// step of a later frame, to the components of the first active scene object of that name that
// take native messages.
//
//   phone::NativeMessage::Send("AgeSignalsManager", "OnAgeSignalsResult", json, 0.3);
//
// A delay (seconds of real time since the engine started: stepped time in tests) holds the message
// back until that much time has passed; a negative delay drops it (a plugin that never answers).
// A message whose object or method is missing is dropped with a warning line, as the phone does.
//
// Main thread only (the plugins' stand-ins answer from it); receivers run on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace phone {

// A component that native messages can reach.
class INativeMessageReceiver {
 public:
  // True when the method is one of this component's (it then ran with the text).
  virtual bool OnNativeMessage(std::string_view method, const std::string& text) = 0;

 protected:
  ~INativeMessageReceiver() = default;
};

class NativeMessage {
 public:
  // Queues the message; false when no engine takes it (none exists, or it is closing).
  // A dropped message (negative delay) counts as taken.
  static bool Send(std::string objectName, std::string method, std::string text,
                   double delaySeconds = 0);
};

// Runs `fn` on the main thread at the posted-task step of the first frame begun at least
// `delaySeconds` of real time after the next frame (stepped time in tests); a negative delay never
// runs it. False when no engine takes it. How the stand-ins deliver their late answers.
bool PostLater(double delaySeconds, std::function<void()> fn);

}  // namespace phone
