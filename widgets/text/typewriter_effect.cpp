#include "widgets/text/typewriter_effect.h"

#include <exception>
#include <stdexcept>

#include "app/client_event_manager.h"
#include "app/game_log_manager.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/text_generator.h"

namespace widgets {
namespace {

std::u32string Decode(const std::string& s) { return engine::TextGenerator::CodePoints(s); }

std::string Encode(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

app::EventDelegate StartHandler(TypewriterEffect* t) {
  return app::EventDelegate::Bind<&TypewriterEffect::StartType>(t);
}
app::EventDelegate FinishHandler(TypewriterEffect* t) {
  return app::EventDelegate::Bind<&TypewriterEffect::OnFinish>(t);
}

}  // namespace

void TypewriterEffect::RichTextSplit(const std::u32string& s, std::u32string& skeleton,
                                     std::vector<int>& positions) {
  skeleton.clear();
  positions.clear();
  std::vector<int> open, close;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'<') open.push_back(static_cast<int>(i));
    if (s[i] == U'>') close.push_back(static_cast<int>(i));
  }
  if (open.size() != close.size()) {
    skeleton.assign(s.size(), U' ');
    return;
  }
  std::size_t k = 0;
  bool inside = false;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (k == open.size()) {
      skeleton.push_back(U' ');
      positions.push_back(i);
    } else if (inside) {
      if (i <= close[k]) {
        skeleton.push_back(s[at]);
        if (i == close[k]) {
          inside = false;
          ++k;
        }
      }
    } else if (i < open[k]) {
      skeleton.push_back(U' ');
      positions.push_back(i);
      if (i == open[k] - 1) inside = true;
    } else if (i == open[k]) {
      skeleton.push_back(s[at]);
      inside = true;
    }
  }
}

void TypewriterEffect::Awake() {
  m_ShowText = GetComponent<engine::Text>();
  if (charsPerSecond < 2) charsPerSecond = 1;
  app::ClientEventHelper::RegisterEvent(kTypewriterStartEvent, StartHandler(this));
  app::ClientEventHelper::RegisterEvent(kTypewriterFinishEvent, FinishHandler(this));
}

void TypewriterEffect::OnEnable() {
  if (m_ShowText) {
    m_ShowText->set_enabled(false);
    m_ShowText->resizeTextForBestFit = false;
  }
  isActive = false;
}

void TypewriterEffect::OnDestroy() {
  app::ClientEventHelper::UnRegisterEvent(kTypewriterStartEvent, StartHandler(this));
  app::ClientEventHelper::UnRegisterEvent(kTypewriterFinishEvent, FinishHandler(this));
}

void TypewriterEffect::StartType(app::ClientEvent&) {
  // A rate set to 0 after creation would make the gap infinite: it types as 1 per second.
  if (charsPerSecond < 2) charsPerSecond = 1;
  _gap = 1.0f / static_cast<float>(charsPerSecond);
  m_WholeWords = m_ShowText ? m_ShowText->text : std::string();
  m_whole32 = Decode(m_WholeWords);
  RichTextSplit(m_whole32, m_stringBuilder, m_indexList);
  if (m_ShowText) {
    m_ShowText->text.clear();
    m_ShowText->SetVerticesDirty();
    m_ShowText->set_enabled(true);
  }
  m_currentIndex = 0;
  timer = 0;
  isActive = true;
}

void TypewriterEffect::OnFinish(app::ClientEvent&) {
  isActive = false;
  timer = 0;
  if (m_ShowText) {
    m_ShowText->text = m_WholeWords;
    m_ShowText->SetVerticesDirty();
  }
  if (!myEvent) return;
  try {
    myEvent->Invoke();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e.what());
  }
}

void TypewriterEffect::Step() {
  if (m_currentIndex < static_cast<int>(m_indexList.size())) {
    const auto p = static_cast<std::size_t>(m_indexList[static_cast<std::size_t>(m_currentIndex)]);
    m_stringBuilder.at(p) = m_whole32.at(p);
    if (m_ShowText) {
      m_ShowText->text = Encode(m_stringBuilder);
      m_ShowText->SetVerticesDirty();
    }
    ++m_currentIndex;
  } else {
    app::ClientEventHelper::PushEvent(kTypewriterFinishEvent);
  }
}

void TypewriterEffect::Update() {
  if (!isActive) return;
  if (timer >= _gap) {
    try {
      Step();
    } catch (const std::exception& e) {
      app::GameLogManager::LogException(0, e.what());
      app::ClientEventHelper::PushEvent(kTypewriterFinishEvent);
    }
    timer = 0;
  }
  timer += static_cast<float>(engine::Time::deltaTime());
}

void WordSpace::ModifyMesh(engine::VertexHelper& vh) {
  if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
  auto* text = GetComponent<engine::Text>();
  if (!text) {
    engine::Debug::LogWarning("Missing Text component");
    return;
  }
  const int column = std::clamp(text->alignment, 0, 8) % 3;  // 0 left, 1 centre, 2 right
  std::vector<engine::UIVertex> list;
  vh.GetUIVertexStream(list);
  // Lines of the text, each line feed counted with the line it ends.
  std::vector<int> counts(1, 0);
  for (char32_t c : Decode(text->text)) {
    if (c == U'\n')
      counts.push_back(0);
    else
      ++counts.back();
  }
  std::vector<Line> lines;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    const bool last = j + 1 == counts.size();
    const int start = j == 0 ? 0 : lines.back().EndVertexIndex() + 1;
    lines.emplace_back(start, counts[j] + (j == 0 || !last ? 1 : 0));
  }
  const int size = static_cast<int>(list.size());
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const int s = lines[j].StartVertexIndex(), e = lines[j].EndVertexIndex();
    const int L = e - s + (j + 1 == lines.size() ? 6 : 0);
    for (int v = s; v <= e; ++v) {
      if (v < 0 || v >= size) continue;
      float k = 0;
      // Whole characters (six vertices each) and whole pairs of them.
      const int chars = (v - s) / 6;
      const int lineChars = L / 6;
      const int halfLine = L / 12;
      const int fromEnd = (v - s - L) / 6 + 1;
      if (column == 0)
        k = static_cast<float>(chars);
      else if (column == 2)
        k = static_cast<float>(fromEnd);
      else
        k = (lineChars % 2 == 0 ? 0.5f : 0.0f) + static_cast<float>(chars - halfLine);
      engine::UIVertex& vert = list[static_cast<std::size_t>(v)];
      vert.position.x += Spacing * k;
      const int q = v / 6, r = v % 6;
      if (r == 3 || r == 5) continue;
      vh.SetUIVertex(vert, 4 * q + (r == 4 ? 3 : r));
    }
  }
}

}  // namespace widgets
