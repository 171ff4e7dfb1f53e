#include "platform/ylsdk.h"

namespace platform {

YLSDK& YLSDK::Instance() {
  static YLSDK sdk;
  return sdk;
}

}  // namespace platform
