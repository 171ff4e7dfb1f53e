#include "widgets/text/spine_atlas_font_bindings.h"

#include <string>
#include <vector>

#include "bridge/binder.h"
#include "widgets/text/spine_atlas_font.h"

namespace widgets {
namespace {

using Pairs = std::vector<std::vector<std::string>>;

std::string CharText(char16_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

char16_t FirstChar(const std::string& s) {
  if (s.empty()) return 0;
  auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80 || s.size() < 2) return c;
  if ((c >> 5) == 6) return static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
  if (s.size() < 3) return c;
  return static_cast<char16_t>(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
}

}  // namespace

void RegisterSpineAtlasFont(bridge::Binder& binder) {
  using C = SpineAtlasFont;
  binder.BeginClass<C, engine::Graphic>("SpineAtlasFont")
      .Method("Refresh", [](C& c) { c.Refresh(); })
      .Property(
          "atlasAsset", [](const C& c) -> engine::Object* { return c.atlasAsset.get(); },
          [](C& c, engine::Object* o) { c.atlasAsset = dynamic_cast<engine::SpineAtlasAsset*>(o); })
      .Property(
          "regionMap",
          [](const C& c) {
            Pairs out;
            for (const SpineAtlasFontKV& kv : c.regionMap)
              out.push_back({CharText(kv.c), kv.region});
            return out;
          },
          [](C& c, Pairs pairs) {
            c.regionMap.clear();
            for (const auto& p : pairs)
              if (p.size() == 2) c.regionMap.push_back({FirstChar(p[0]), p[1]});
          })
      .Field("alignment", &C::alignment)
      .Field("space", &C::space)
      .Field("fontScale", &C::fontScale)
      .Field("bestFit", &C::bestFit)
      .Field("bestFitMax", &C::bestFitMax)
      .Field("str", &C::str)
      .Property(
          "content", [](const C& c) { return c.content(); },
          [](C& c, std::string s) { c.set_content(std::move(s)); })
      .Property("mainTexture", [](const C& c) { return c.mainTexture(); })
      .EndClass();
}

}  // namespace widgets
