#include "engine/graphics.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

#include "engine/log.h"
#include "engine/text_asset.h"

namespace engine {
namespace {

constexpr const char* kIconRender = "RenderTexture/IconRender";

struct BuiltIn {
  std::unique_ptr<Shader> shader;
  std::vector<std::string> properties;
  bool present = true;
};

std::map<std::string, BuiltIn>& BuiltIns() {
  static auto* table = [] {
    auto* t = new std::map<std::string, BuiltIn>;
    auto add = [t](const std::string& name, std::vector<std::string> props) {
      (*t)[name] = BuiltIn{std::make_unique<Shader>(name), std::move(props), true};
    };
    add(kIconRender, {"_MainTex", "_DrawRect"});
    add("Custom/UI/UIColorLerp", {"_MainTex", "_Lerp", "_Color"});
    add("Custom/grayShader", {"_MainTex"});
    add("UI/Default", {"_MainTex", "_Color"});
    add("Hidden/BloomMobile", {"_MainTex", "_colorThreshold", "_offsets", "_BlurTex"});
    add("Hidden/DepthOfFieldMobile",
        {"_MainTex", "_far", "_near", "_focus", "_depthpow", "_offset", "_FinalTex"});
    add("Spine/SkeletonGraphic", {"_MainTex", "_GrayLerp"});
    add("Hidden/SpineAvatarShadow", {"_MainTex", "_ShadowMap1", "_ShadowColor", "_Slope", "_Height",
                                     "_Offsets", "_Atten", "_falloff"});
    return t;
  }();
  return *table;
}

const BuiltIn* BuiltInOf(const std::string& name) {
  auto it = BuiltIns().find(name);
  return it == BuiltIns().end() ? nullptr : &it->second;
}

int g_liveRenderTextures = 0;
// Only grows: readers compare it with what they saw, so the process reset need not touch it.
std::uint64_t g_renderTextureReleases = 0;

std::map<const RenderTexture*, std::unique_ptr<RenderTexture>>& Temporaries() {
  static auto* lent = new std::map<const RenderTexture*, std::unique_ptr<RenderTexture>>;
  return *lent;
}

constexpr std::size_t kBlitRecordSize = 4096;

struct BlitLog {
  std::deque<BlitRecord> records;
  std::uint64_t next = 1;
};

BlitLog& Blits() {
  static auto* log = new BlitLog;
  return *log;
}

void RecordBlit(const Texture2D* source, const RenderTexture* target, const Material* material,
                int pass) {
  BlitRecord r;
  r.serial = Blits().next++;
  if (source) {
    r.sourceId = source->GetInstanceID();
    r.sourceWidth = source->width();
    r.sourceHeight = source->height();
  }
  if (target) {
    r.targetId = target->GetInstanceID();
    r.targetWidth = target->width();
    r.targetHeight = target->height();
  }
  r.pass = pass;
  if (material) {
    r.shader = material->shaderName();
    r.materialId = material->GetInstanceID();
    material->SnapshotInto(r.properties, r.textures);
  }
  Blits().records.push_back(std::move(r));
  if (Blits().records.size() > kBlitRecordSize) Blits().records.pop_front();
}

// Nearest-sample copy of the whole source over the whole target.
void CopyScaled(const Texture2D& source, RenderTexture& target) {
  if (source.width() <= 0 || source.height() <= 0) return;
  for (int y = 0; y < target.height(); ++y) {
    const int sy = y * source.height() / target.height();
    for (int x = 0; x < target.width(); ++x)
      target.SetPixel(x, y, source.GetPixel(x * source.width() / target.width(), sy));
  }
}

}  // namespace

std::uint64_t Graphics::BlitMark() { return Blits().next; }

std::vector<BlitRecord> Graphics::BlitsSince(std::uint64_t mark) {
  std::vector<BlitRecord> out;
  for (const BlitRecord& r : Blits().records)
    if (r.serial >= mark) out.push_back(r);
  return out;
}

const Shader* Shaders::Find(const std::string& name) {
  const BuiltIn* b = BuiltInOf(name);
  return b && b->present ? b->shader.get() : nullptr;
}

bool Shaders::Declares(const std::string& shader, const std::string& property) {
  const BuiltIn* b = BuiltInOf(shader);
  return b &&
         std::find(b->properties.begin(), b->properties.end(), property) != b->properties.end();
}

void Shaders::SetPresentForTesting(const std::string& name, bool present) {
  auto it = BuiltIns().find(name);
  if (it != BuiltIns().end()) it->second.present = present;
}

RenderTexture::RenderTexture(int width, int height, int depth, std::string name,
                             RenderTextureFormat format)
    : Texture2D(width, height, std::move(name)), m_depth(depth), m_format(format) {
  ++g_liveRenderTextures;
}

RenderTexture::~RenderTexture() { --g_liveRenderTextures; }

int RenderTexture::LiveCount() { return g_liveRenderTextures; }

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth,
                                           RenderTextureFormat format, FilterMode filter) {
  auto owned = std::make_unique<RenderTexture>(std::max(1, width), std::max(1, height), depth,
                                               "TempBuffer", format);
  owned->filterMode = filter;
  owned->m_temporary = true;
  RenderTexture* t = owned.get();
  Temporaries().emplace(t, std::move(owned));
  return t;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
  if (!texture) return;
  auto it = Temporaries().find(texture);
  if (it == Temporaries().end()) {
    Debug::LogError("RenderTexture.ReleaseTemporary: not a temporary render texture in use");
    return;
  }
  // Handles to it read null from now on; the memory goes with the entry.
  Object::DestroyImmediate(texture);
  Temporaries().erase(it);
}

int RenderTexture::TemporaryCount() { return static_cast<int>(Temporaries().size()); }

void RenderTexture::ClearPixels() { ZeroPixels(); }

void RenderTexture::Create() {
  if (m_created) return;
  ClearPixels();
  m_created = true;
}

void RenderTexture::Release() {
  ClearPixels();
  m_created = false;
  ++g_renderTextureReleases;
}

std::uint64_t RenderTexture::ReleaseCount() { return g_renderTextureReleases; }

void RenderTexture::DiscardContents() { ClearPixels(); }

void Graphics::Blit(const Texture2D* source, RenderTexture* target, const Material* material,
                    int pass) {
  RecordBlit(source, target, material, pass);
  if (!source || !target || !target->IsCreated()) return;
  if (!material) {
    if (source != target) CopyScaled(*source, *target);
    return;
  }
  if (material->shaderName() != kIconRender || source->width() <= 0) return;
  const auto r = material->GetVector("_DrawRect");
  const int w = target->width(), h = target->height();
  const int x0 = std::max(0, static_cast<int>(std::lround(r[0] * w)));
  const int y0 = std::max(0, static_cast<int>(std::lround(r[1] * h)));
  const int x1 = std::min(w, static_cast<int>(std::lround(r[2] * w)));
  const int y1 = std::min(h, static_cast<int>(std::lround(r[3] * h)));
  if (x1 <= x0 || y1 <= y0) return;
  for (int y = y0; y < y1; ++y) {
    // Rows counted from the bottom in both textures.
    const int sy = (y - y0) * source->height() / (y1 - y0);
    for (int x = x0; x < x1; ++x) {
      const int sx = (x - x0) * source->width() / (x1 - x0);
      // A pixel that already has the colour is left alone: clearing an atlas that was never
      // drawn on then takes no memory.
      const Color32 colour = source->GetPixel(sx, source->height() - 1 - sy);
      if (target->GetPixel(x, h - 1 - y) != colour) target->SetPixel(x, h - 1 - y, colour);
    }
  }
}

}  // namespace engine
