#include "widgets/numbers/text_sp.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/game_object.h"
#include "engine/time.h"
#include "widgets/numbers/chip_converter.h"

namespace widgets {

namespace {

void RemoveAll(std::string& s, const std::string& what) {
  if (what.empty()) return;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at))
    s.erase(at, what.size());
}

std::string Shown(const std::string& label, const std::string& color, const std::string& number) {
  return label + "<color=" + color + ">" + number + "</color>";
}

}  // namespace

engine::Status TextSP::ToGoalValue(std::int64_t goalValue, float runTime,
                                   const std::string& curColor, const std::string& str) {
  const auto at = text.find(str);
  std::string part = at == std::string::npos ? text : text.substr(std::min(at + 1, text.size()));
  // The colour tags this component writes go in every case, so a count can start from what an
  // earlier count left (also below 1,000, where no ',' is shown).
  RemoveAll(part, ",");
  RemoveAll(part, "<color=" + curColor + ">");
  RemoveAll(part, "</color>");
  std::int64_t start = 0;
  if (!ParseWholeAmount(part, &start)) return engine::Failure(ChipCode::kFormat);
  text = Shown(str, curColor, std::to_string(start));
  startTime = static_cast<float>(engine::Time::fixedTime());
  isRunning = true;
  Count count{start, goalValue, runTime, curColor, str};
  if (Step(count)) m_counts.push_back(std::move(count));
  return engine::Status::Ok();
}

bool TextSP::Step(const Count& c) {
  if (!isRunning) return false;
  const float now = static_cast<float>(engine::Time::fixedTime());
  float t = c.runTime > 0 ? (now - startTime) / c.runTime : 1.0F;
  if (!(t < 1.0F)) t = 1.0F;
  const float span = static_cast<float>(c.goal) - static_cast<float>(c.start);
  const float f = t * span + static_cast<float>(c.start);
  std::int64_t v;
  if (f >= 9223372036854775808.0F)
    v = std::numeric_limits<std::int64_t>::max();
  else if (f < -9223372036854775808.0F)
    v = std::numeric_limits<std::int64_t>::min();
  else
    v = static_cast<std::int64_t>(f);
  if ((c.goal >= c.start && v >= c.goal) || (c.goal < c.start && v <= c.goal)) {
    v = c.goal;
    isRunning = false;
  }
  text = Shown(c.label, c.color, ChipConverter::ConvertToWithComma(v));
  SetVerticesDirty();
  return isRunning;
}

void TextSP::FixedUpdate() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_counts.size(); ++i) {
    if (Step(m_counts[i])) {
      if (kept != i) m_counts[kept] = std::move(m_counts[i]);
      ++kept;
    }
  }
  m_counts.resize(kept);
}

void TextSP::OnDisable() {
  // A deactivated object ends its counts, as it ends routines.
  if (!gameObject()->activeInHierarchy()) m_counts.clear();
}

}  // namespace widgets
