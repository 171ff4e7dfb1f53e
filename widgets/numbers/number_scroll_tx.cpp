#include "widgets/numbers/number_scroll_tx.h"

#include <limits>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "widgets/numbers/chip_converter.h"

namespace widgets {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// |a - b| without overflow.
std::uint64_t Distance(std::int64_t a, std::int64_t b) {
  return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

}  // namespace

void NumberScrollTx::Show(engine::Text* text, const std::string& header,
                          const std::string& number) {
  builder.append(header);
  builder.append(number);
  text->text = builder;
}

engine::Routine NumberScrollTx::Run(NumberScrollTx* self, engine::Handle<engine::Text> text,
                                    std::int64_t from, std::int64_t to, Options o) {
  self->waitForfifthOfASecond = o.waitTime;
  const bool isAsc = to >= from;
  // The step in 64 bits: a difference of any two amounts divides without overflow.
  const int count = o.deltaCount > 0 ? o.deltaCount : 1;
  std::int64_t delta = static_cast<std::int64_t>(Distance(from, to) / static_cast<unsigned>(count));
  if (delta == 0) delta = 1;
  std::int64_t current = from;
  const auto form = [&](std::int64_t v, int kmbt) {
    return o.withComma ? ChipConverter::ConvertToWithComma(v) : ChipConverter::ConvertTo(v, kmbt);
  };
  if (isAsc) {
    while (current < to) {
      self->builder.clear();
      current = current > kMax - delta ? kMax : current + delta;
      engine::Text* t = text.get();
      if (!t) co_return;
      self->Show(t, o.header, form(current, o.KMBT));
      if (o.repeatCallBack) o.repeatCallBack(t->text);
      co_await engine::WaitForSeconds{self->waitForfifthOfASecond};
    }
  } else {
    while (current > to) {
      self->builder.clear();
      current = current < kMin + delta ? kMin : current - delta;
      engine::Text* t = text.get();
      if (!t) co_return;
      self->Show(t, o.header, form(current, 3));
      co_await engine::WaitForSeconds{self->waitForfifthOfASecond};
    }
  }
  self->builder.clear();
  engine::Text* t = text.get();
  if (!t) co_return;
  self->Show(t, o.header, form(to, o.KMBT));
  if (isAsc && o.repeatCallBack) o.repeatCallBack(t->text);
  self->scrollMap.erase(t->GetInstanceID());
  if (o.callback) o.callback();
}

engine::Status NumberScrollTx::NumberScrollChange(engine::Text* text, std::int64_t to,
                                                  Options options) {
  std::string content = text->text;
  if (!options.header.empty() && content.starts_with(options.header))
    content.erase(0, options.header.size());
  auto from = ChipConverter::ConvertFrom(content);
  if (!from) return from.status();
  if (*from == -1) {
    engine::Debug::LogWarning("FormatException!! Text : " + content);
    return engine::Status::Ok();
  }
  NumberScrollChange2(text, *from, to, std::move(options));
  return engine::Status::Ok();
}

void NumberScrollTx::NumberScrollChange2(engine::Text* text, std::int64_t from, std::int64_t to,
                                         Options options) {
  if (!text->gameObject()->activeInHierarchy() || !text->enabled()) return;
  ClearScrollMap(text);
  const int id = text->GetInstanceID();
  engine::Coroutine* routine = StartCoroutine(Run(this, text, from, to, std::move(options)));
  // A roll that ended in its first step (equal amounts) is not kept.
  if (routine && !routine->isDone()) scrollMap[id] = Roll{text, routine};
}

void NumberScrollTx::ClearScrollMap() {
  auto rolls = std::move(scrollMap);
  scrollMap.clear();
  for (auto& [id, roll] : rolls) StopCoroutine(roll.routine);
}

void NumberScrollTx::ClearScrollMap(engine::Text* text) {
  auto it = scrollMap.find(text->GetInstanceID());
  if (it == scrollMap.end()) return;
  engine::Coroutine* routine = it->second.routine;
  scrollMap.erase(it);
  StopCoroutine(routine);
}

void NumberScrollTx::StopTargetTextScroll(engine::Text* text, std::int64_t to,
                                          const RepeatCallBack& repeatCallBack) {
  if (!IsRolling(text)) return;
  ClearScrollMap(text);
  text->text = ChipConverter::ConvertToWithComma(to);
  if (repeatCallBack) repeatCallBack(text->text);
}

bool NumberScrollTx::IsRolling(const engine::Text* text) const {
  return scrollMap.contains(text->GetInstanceID());
}

void NumberScrollTx::SpliteNumber(std::int32_t num, std::vector<std::int32_t>& slice) {
  if (num <= 0) return;
  std::int32_t p = 1;
  while (p <= num / 10) p *= 10;
  std::int32_t rest = num;
  do {
    const std::int32_t digit = rest / p;
    slice.push_back(digit);
    rest -= digit * p;
    p /= 10;
  } while (rest > 0);
}

void NumberScrollTx::SpliteNumber(std::int64_t num, std::vector<std::int32_t>& slice) {
  if (num <= 0) {
    // The one element of a number without digits to split (the smallest amount as its low bits).
    slice.push_back(static_cast<std::int32_t>(num));
    return;
  }
  std::int64_t p = 1;
  while (p <= num / 10) p *= 10;
  for (; p > 0; p /= 10) slice.push_back(static_cast<std::int32_t>((num / p) % 10));
}

int NumberScrollTx::GetFigure(std::int64_t number) {
  int digits = 0;
  for (; number > 0; number /= 10) ++digits;
  return digits;
}

std::int64_t NumberScrollTx::HelpGetMilliseconds(std::int64_t time) {
  // (time - 621355968000000000) / 10000, truncated, without overflowing for any tick count.
  constexpr std::int64_t kEpochMs = 62135596800000;
  const std::int64_t ms = time / 10000 - kEpochMs;
  const std::int64_t rest = time % 10000;
  if (ms > 0 && rest < 0) return ms - 1;
  if (ms < 0 && rest > 0) return ms + 1;
  return ms;
}

float NumberScrollTx::GetStringLengthInText(const engine::Text* text, const std::string& message) {
  return engine::UIRenderer::MeasureText(message, text->fontSize);
}

}  // namespace widgets
