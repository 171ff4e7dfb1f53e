// NumberScrollTx: rolls chip amounts shown in texts from one value to another, one step per
// shared wait, with the texts of ChipConverter; plus small digit helpers for the scripts.
//
// Main thread only. The component owns its rolls (routines started on it); texts are borrowed and
// may be destroyed mid-roll (the roll then ends without its final text). Callbacks run inside the
// routine's step.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/result.h"
#include "engine/routine.h"

namespace engine {
class Text;
}

namespace widgets {

class NumberScrollTx : public engine::MonoBehaviour {
 public:
  using Callback = std::function<void()>;
  using RepeatCallBack = std::function<void(const std::string&)>;

  // The optional arguments of a roll, with their defaults.
  struct Options {
    bool withComma = false;
    std::string header;
    Callback callback;
    int deltaCount = 50;
    RepeatCallBack repeatCallBack;
    float waitTime = 0.02F;
    int KMBT = 3;
  };

  // Rolls `text` from the amount it shows (after `header`) to `to`. A text that holds no amount
  // is logged ("FormatException!! Text : ...") and left alone; a hidden text is left alone. Fails
  // (format error) when the text ends in a unit letter with no number before it, or is empty.
  engine::Status NumberScrollChange(engine::Text* text, std::int64_t to, Options options);
  engine::Status NumberScrollChange(engine::Text* text, std::int64_t to) {
    return NumberScrollChange(text, to, Options{});
  }
  // Rolls `text` from `from` to `to`.
  void NumberScrollChange2(engine::Text* text, std::int64_t from, std::int64_t to, Options options);

  // Stops every roll, or the roll of `text`; the texts keep what they show.
  void ClearScrollMap();
  void ClearScrollMap(engine::Text* text);
  // When `text` is rolling: stops it, shows the full form of `to` and calls `repeatCallBack`.
  void StopTargetTextScroll(engine::Text* text, std::int64_t to,
                            const RepeatCallBack& repeatCallBack = {});
  // Whether `text` has a roll in the map.
  bool IsRolling(const engine::Text* text) const;

  // The digits of `num`, most significant first: the 32-bit form stops at the last non-zero
  // digit and appends nothing for num <= 0; the 64-bit form appends every digit (num <= 0 as one
  // element).
  static void SpliteNumber(std::int32_t num, std::vector<std::int32_t>& slice);
  static void SpliteNumber(std::int64_t num, std::vector<std::int32_t>& slice);
  // Decimal digits of a positive number; 0 for 0 and negatives.
  static int GetFigure(std::int64_t number);
  // 100-nanosecond ticks since year 1 -> milliseconds since 1970-01-01.
  static std::int64_t HelpGetMilliseconds(std::int64_t time);
  // Width of `message` in the text's font at its size.
  static float GetStringLengthInText(const engine::Text* text, const std::string& message);

  // The wait between two steps of every roll of this component (seconds, scaled time).
  float waitForfifthOfASecond = 0.02F;

 private:
  struct Roll {
    engine::Handle<engine::Text> text;
    engine::Coroutine* routine = nullptr;
  };
  static engine::Routine Run(NumberScrollTx* self, engine::Handle<engine::Text> text,
                             std::int64_t from, std::int64_t to, Options options);
  void Show(engine::Text* text, const std::string& header, const std::string& number);

  std::string builder;
  std::map<int, Roll> scrollMap;  // by the text's instance id
};

}  // namespace widgets
