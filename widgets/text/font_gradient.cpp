#include "widgets/text/font_gradient.h"

#include <cmath>

#include "engine/color.h"
#include "ui/panel_manager.h"

namespace widgets {

const engine::Gradient* GradientList::GetGradient(int index) const {
  if (index < 0 || index >= static_cast<int>(infoList.size())) return nullptr;
  return &infoList[static_cast<std::size_t>(index)].grandient;
}

std::vector<std::string> GradientList::GetAllDesc() const {
  std::vector<std::string> out{"<" + std::to_string(IndexNone) + "> None"};
  for (std::size_t i = 0; i < infoList.size(); ++i)
    out.push_back("<" + std::to_string(i) + "> " + infoList[i].desc);
  return out;
}

std::vector<int> GradientList::GetAllIndex() const {
  std::vector<int> out{IndexNone};
  for (std::size_t i = 0; i < infoList.size(); ++i) out.push_back(static_cast<int>(i));
  return out;
}

std::unique_ptr<engine::Object> GradientList::CopyPlain() const {
  auto copy = std::make_unique<GradientList>(name());
  copy->infoList = infoList;
  return copy;
}

void FontGradient::SetGetGradietIndex(int index) {
  gradientIndex = index;
  const GradientList* list = gradientList.get();
  const engine::Gradient* g = list ? list->GetGradient(index) : nullptr;
  if (!g) return;
  if (!_effectGradient) _effectGradient.emplace();
  _effectGradient->SetKeys(g->colorKeys, g->alphaKeys);
  _effectGradient->mode = g->mode;
}

void FontGradient::ModifyMesh(engine::VertexHelper& vh) {
  if (!isActiveAndEnabled() || vh.currentVertCount() == 0 || !_effectGradient) return;
  std::vector<engine::UIVertex> list;
  vh.GetUIVertexStream(list);
  if (list.empty()) return;
  const bool vertical = _gradientType == Type::Vertical;
  if (_gradientType != Type::Horizontal && !vertical && _gradientType != Type::Middle) return;
  auto coord = [vertical](const engine::UIVertex& v) {
    return vertical ? v.position.y : v.position.x;
  };
  float min = coord(list[0]), max = min;
  for (std::size_t i = list.size() - 1; i >= 1; --i) {
    const float c = coord(list[i]);
    if (c > max)
      max = c;
    else if (c < min)
      min = c;
  }
  const float span = max - min;
  engine::UIVertex v;
  for (int i = 0; i < vh.currentVertCount(); ++i) {
    vh.PopulateUIVertex(v, i);
    float t = 0;
    if (span != 0) {
      if (_gradientType == Type::Middle)
        t = 2 * std::fabs(v.position.x - (max + min) / 2) / span;
      else
        t = (1 / span) * (coord(v) - min);
    }
    t -= _offset;
    const engine::Color g = _effectGradient->Evaluate(t);
    const engine::Color a = engine::Color::FromColor32(v.color);
    engine::Color b = g;
    if (_blendMode == Blend::Add)
      b = {a.r + g.r, a.g + g.g, a.b + g.b, a.a + g.a};
    else if (_blendMode == Blend::Multiply)
      b = {a.r * g.r, a.g * g.g, a.b * g.b, a.a * g.a};
    v.color = b.ToColor32();
    vh.SetUIVertex(v, i);
  }
}

void FontGradient::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  engine::BaseMeshEffect::CopyFrom(source, map);
  const auto& s = static_cast<const FontGradient&>(source);
  _gradientType = s._gradientType;
  _blendMode = s._blendMode;
  _offset = s._offset;
  _effectGradient = s._effectGradient;
  gradientList = s.gradientList;
  gradientIndex = s.gradientIndex;
}

namespace {
FontGradient* Find(int pid, int compid) {
  return ui::PanelManager::GetComponent<FontGradient>(pid, compid);
}
}  // namespace

int FontGradientHelper::GetGradientType(int pid, int compid) {
  FontGradient* f = Find(pid, compid);
  return f ? static_cast<int>(f->_gradientType) : -1;
}
void FontGradientHelper::SetGradientType(int pid, int compid, int type) {
  if (FontGradient* f = Find(pid, compid)) f->_gradientType = static_cast<FontGradient::Type>(type);
}
int FontGradientHelper::GetBlendMode(int pid, int compid) {
  FontGradient* f = Find(pid, compid);
  return f ? static_cast<int>(f->_blendMode) : -1;
}
void FontGradientHelper::SetBlendMode(int pid, int compid, int blendMode) {
  if (FontGradient* f = Find(pid, compid))
    f->_blendMode = static_cast<FontGradient::Blend>(blendMode);
}
float FontGradientHelper::GetOffset(int pid, int compid) {
  FontGradient* f = Find(pid, compid);
  return f ? f->_offset : 0;
}
void FontGradientHelper::SetOffset(int pid, int compid, float offset) {
  if (FontGradient* f = Find(pid, compid)) f->_offset = offset;
}
void FontGradientHelper::SetGradientIndex(int pid, int compid, int index) {
  if (FontGradient* f = Find(pid, compid)) f->SetGetGradietIndex(index);
}

}  // namespace widgets
