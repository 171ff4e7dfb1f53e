// TextSP: a text that counts its amount to a goal, one step per physics step, in the form
// "<label><color=...>12,345</color>".
//
// Main thread only. A count runs from ToGoalValue until the goal is shown or a script sets
// isRunning false; a second count started meanwhile runs beside the first until then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class TextSP : public engine::Text {
 public:
  // Reads the amount the text shows after the first character of `str` and counts it to
  // `goalValue` along a straight line over `runTime` seconds of the physics clock. Fails (format
  // error, text unchanged) when that part of the text is not a whole number.
  engine::Status ToGoalValue(std::int64_t goalValue, float runTime = 1.0F,
                             const std::string& curColor = "#ffffffff",
                             const std::string& str = "");

  // A count is in progress; false ends every count at its next step.
  bool isRunning = false;
  // Physics clock when the count started (seconds).
  float startTime = 0;

  void FixedUpdate() override;
  void OnDisable() override;

 private:
  struct Count {
    std::int64_t start = 0;
    std::int64_t goal = 0;
    float runTime = 1;
    std::string color;
    std::string label;
  };
  // One step of a count; false when it has ended.
  bool Step(const Count& count);

  std::vector<Count> m_counts;
};

}  // namespace widgets
