// TypewriterEffect: reveals the text of the UI text on its object one character at a time, at
// charsPerSecond, keeping rich-text tags whole (the growing text holds every tag and a space in
// place of each character still hidden, so the layout does not move). Client event 3003 starts
// every typewriter of the scene, 3004 finishes them all; the last step pushes 3004 itself.
//
// WordSpace: a mesh effect that adds letter spacing to the UI text on its object, line by line,
// respecting the text's horizontal alignment (one quad per character, line feeds included).
//
// Main thread only. Owned by their game objects; the text is borrowed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/client_event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace widgets {

// Client events of the typewriters.
inline constexpr int kTypewriterStartEvent = 3003;
inline constexpr int kTypewriterFinishEvent = 3004;

class TypewriterEffect : public engine::Behaviour {
 public:
  // Raised when typing finishes; absent unless set.
  std::optional<engine::UIEvent<>> myEvent;
  int charsPerSecond = 0;
  bool isActive = false;
  float timer = 0;
  float _gap = 0;
  std::string m_WholeWords;
  engine::Handle<engine::Text> m_ShowText;
  int m_currentIndex = 0;
  std::u32string m_stringBuilder;
  std::vector<int> m_indexList;

  // The skeleton of `s` (every tag kept, a space for every visible character) and the
  // positions of the visible characters, in order.
  static void RichTextSplit(const std::u32string& s, std::u32string& skeleton,
                            std::vector<int>& positions);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void StartType(app::ClientEvent& e);
  void OnFinish(app::ClientEvent& e);

 private:
  void Step();
  std::u32string m_whole32;
};

class WordSpace : public engine::BaseMeshEffect {
 public:
  class Line {
   public:
    Line(int startVertexIndex, int length)
        : _startVertexIndex(startVertexIndex),
          _endVertexIndex(startVertexIndex + 6 * length - 1),
          _vertexCount(6 * length) {}
    int StartVertexIndex() const { return _startVertexIndex; }
    int EndVertexIndex() const { return _endVertexIndex; }
    int VertexCount() const { return _vertexCount; }

   private:
    int _startVertexIndex;
    int _endVertexIndex;
    int _vertexCount;
  };

  float Spacing = 1;
  void ModifyMesh(engine::VertexHelper& vh) override;
};

}  // namespace widgets
