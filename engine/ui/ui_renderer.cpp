#include "engine/ui/ui_renderer.h"

#include <fcntl.h>
#include <stb/stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace engine {
namespace {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // UI space: y upwards
  Box Intersect(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// A read-only mapping of a whole file: its pages are the file's, read in as they are touched and
// never counted as the program's private memory.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& o) noexcept : m_data(o.m_data), m_size(o.m_size) {
    o.m_data = nullptr;
    o.m_size = 0;
  }
  MappedFile& operator=(MappedFile&& o) noexcept {
    if (this != &o) {
      Unmap();
      m_data = o.m_data;
      m_size = o.m_size;
      o.m_data = nullptr;
      o.m_size = 0;
    }
    return *this;
  }
  ~MappedFile() { Unmap(); }

  // The file at `path` when it is a regular file of 1 byte to `maxSize`; empty otherwise.
  static MappedFile Open(const std::string& path, std::size_t maxSize) {
    MappedFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return file;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= maxSize) {
      const auto size = static_cast<std::size_t>(st.st_size);
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        file.m_data = static_cast<const unsigned char*>(p);
        file.m_size = size;
      }
    }
    ::close(fd);
    return file;
  }

  const unsigned char* data() const { return m_data; }
  bool empty() const { return m_data == nullptr; }

 private:
  void Unmap() {
    if (m_data != nullptr) ::munmap(const_cast<unsigned char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
  }
  const unsigned char* m_data = nullptr;
  std::size_t m_size = 0;
};

struct Font {
  MappedFile bytes;
  stbtt_fontinfo info{};
  bool ok = false;
  bool tried = false;
  // Unscaled advances of the first 256 code points and the scale of one pixel, made on the
  // first glyph advance asked.
  std::vector<int> advances;
  float unitScale = 0;
};

Font& TheFont() {
  static Font font;
  return font;
}

// The code points of UTF-8 text (no validation beyond the lead bytes).
std::vector<int> CodePoints(const std::string& text) {
  std::vector<int> codes;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    int cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    codes.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return codes;
}

float WidthOf(const Font& f, const std::vector<int>& codes, float scale) {
  float width = 0;
  for (int cp : codes) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
    width += adv * scale;
  }
  return width;
}

void EnsureFont() {
  if (TheFont().tried) return;
  TheFont().tried = true;
  UIRenderer::LoadFont(UIRenderer::kDefaultFont);
}

// Colour `t` (0..1) of the way from the pixel's grey (its luminance) to the pixel itself.
Color32 TowardsGrey(Color32 c, float t) {
  const float grey = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  auto mix = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(grey + (v - grey) * t, 0.0f, 255.0f)));
  };
  return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

// How colourful the graphic's material draws it: "_GrayLerp" or "_Lerp" clamped to 0..1, 1
// when it sets neither.
float Colourful(const Graphic& g) {
  const Material* m = g.materialForRendering();
  if (!m) return 1;
  for (const char* name : {"_GrayLerp", "_Lerp"})
    if (auto v = m->FindFloat(name)) return std::clamp(*v, 0.0f, 1.0f);
  return 1;
}

class Painter {
 public:
  Painter(Texture2D& pic) : m_pic(pic) {}

  void Blend(int x, int y, Color32 c, float alpha) {
    if (x < 0 || y < 0 || x >= m_pic.width() || y >= m_pic.height()) return;
    float a = std::clamp(alpha * c.a / 255.0f, 0.0f, 1.0f);
    if (a <= 0) return;
    int row = m_pic.height() - 1 - y;
    Color32 d = m_pic.GetPixel(x, row);
    auto mix = [a](std::uint8_t s, std::uint8_t t) {
      return static_cast<std::uint8_t>(std::lround(s * a + t * (1 - a)));
    };
    m_pic.SetPixel(x, row, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), 255});
  }

  // Fills the box (clipped), sampling `tex` over it when given.
  void Fill(const Box& b, const Box& clip, Color32 tint, float alpha, const Texture2D* tex, Rect uv,
            float colourful = 1) {
    Box c = b.Intersect(clip);
    int x0 = static_cast<int>(std::floor(c.x0)), x1 = static_cast<int>(std::ceil(c.x1));
    int y0 = static_cast<int>(std::floor(c.y0)), y1 = static_cast<int>(std::ceil(c.y1));
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (w <= 0 || h <= 0) return;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Color32 col = tint;
        if (tex && tex->width() > 0) {
          float u = (x + 0.5f - b.x0) / w, v = (y + 0.5f - b.y0) / h;
          int tx = static_cast<int>(uv.x + u * uv.width);
          int ty = static_cast<int>(uv.y + v * uv.height);
          Color32 s = tex->GetPixel(tx, tex->height() - 1 - ty);
          col = {static_cast<std::uint8_t>(s.r * tint.r / 255),
                 static_cast<std::uint8_t>(s.g * tint.g / 255),
                 static_cast<std::uint8_t>(s.b * tint.b / 255),
                 static_cast<std::uint8_t>(s.a * tint.a / 255)};
        }
        if (colourful < 1) col = TowardsGrey(col, colourful);
        Blend(x, y, col, alpha);
      }
    }
  }

  // Text centred in the box, one line per line feed (carriage returns are not drawn), the lines
  // stacked around the box's middle.
  void Write(const std::string& text, int size, const Box& b, const Box& clip, Color32 color,
             float alpha) {
    Font& f = TheFont();
    if (!f.ok || text.empty() || size <= 0) return;
    float scale = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    std::vector<std::vector<int>> lines(1);
    for (int cp : CodePoints(text)) {
      if (cp == '\n')
        lines.emplace_back();
      else if (cp != '\r')
        lines.back().push_back(cp);
    }
    const float lineHeight = static_cast<float>(ascent - descent + gap) * scale;
    const float middle = (b.y0 + b.y1) / 2 - (ascent + descent) * scale / 2;
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const float baseline =
          middle +
          (static_cast<float>(lines.size() - 1) / 2 - static_cast<float>(line)) * lineHeight;
      WriteLine(lines[line], scale, b, baseline, clip, color, alpha);
    }
  }

  void WriteLine(const std::vector<int>& codes, float scale, const Box& b, float baseline,
                 const Box& clip, Color32 color, float alpha) {
    Font& f = TheFont();
    float width = WidthOf(f, codes, scale);
    float penX = (b.x0 + b.x1 - width) / 2;
    for (int cp : codes) {
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
      int gw = 0, gh = 0, ox = 0, oy = 0;
      unsigned char* bitmap =
          stbtt_GetCodepointBitmap(&f.info, scale, scale, cp, &gw, &gh, &ox, &oy);
      for (int j = 0; j < gh; ++j) {
        for (int i = 0; i < gw; ++i) {
          int x = static_cast<int>(penX) + ox + i;
          int y = static_cast<int>(baseline) - oy - j;
          if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) continue;
          Blend(x, y, color, alpha * bitmap[j * gw + i] / 255.0f);
        }
      }
      stbtt_FreeBitmap(bitmap, nullptr);
      penX += adv * scale;
    }
  }

  // The glyph quads of a text's mesh, each character at the place its vertices give (local
  // positions around the rectangle's pivot `origin`).
  void WriteGlyphs(const std::vector<UIVertex>& verts, float ox, float oy, const Box& clip,
                   float alpha) {
    Font& f = TheFont();
    if (!f.ok) return;
    for (std::size_t q0 = 0; q0 + 3 < verts.size(); q0 += 4) {
      bool glyph = true;
      for (std::size_t k = 0; k < 4; ++k) glyph = glyph && verts[q0 + k].uv0.w > 0;
      if (!glyph) continue;
      const UIVertex& ll = verts[q0 + 3];
      const int cp = static_cast<int>(ll.uv0.z);
      const float size = ll.uv0.w;
      float scale = stbtt_ScaleForPixelHeight(&f.info, size);
      int ascent = 0, descent = 0, gap = 0;
      stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
      const float baseline = oy + ll.position.y - static_cast<float>(descent) * scale;
      const float penX = ox + ll.position.x;
      int gw = 0, gh = 0, gx = 0, gy = 0;
      unsigned char* bitmap =
          stbtt_GetCodepointBitmap(&f.info, scale, scale, cp, &gw, &gh, &gx, &gy);
      // A quad of another size than the glyph's cell (an underline made of "_") shows the
      // glyph's picture stretched over the quad, as a font atlas region would be.
      Box q{1e30f, 1e30f, -1e30f, -1e30f};
      for (std::size_t k = 0; k < 4; ++k) {
        const Vector3& p = verts[q0 + k].position;
        q = {std::min(q.x0, ox + p.x), std::min(q.y0, oy + p.y), std::max(q.x1, ox + p.x),
             std::max(q.y1, oy + p.y)};
      }
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
      const float cellW = static_cast<float>(adv) * scale;
      const float cellH = static_cast<float>(ascent - descent) * scale;
      if (gw > 0 && gh > 0 &&
          (std::fabs(q.x1 - q.x0 - cellW) > 0.5f || std::fabs(q.y1 - q.y0 - cellH) > 0.5f)) {
        const Box c = q.Intersect(clip);
        const float w = q.x1 - q.x0, h = q.y1 - q.y0;
        for (int y = static_cast<int>(std::floor(c.y0)); w > 0 && h > 0 && y < c.y1; ++y)
          for (int x = static_cast<int>(std::floor(c.x0)); x < c.x1; ++x) {
            const int i = std::clamp(static_cast<int>((x + 0.5f - q.x0) / w * gw), 0, gw - 1);
            const int j = std::clamp(static_cast<int>((q.y1 - y - 0.5f) / h * gh), 0, gh - 1);
            Blend(x, y, ll.color, alpha * bitmap[j * gw + i] / 255.0f);
          }
        stbtt_FreeBitmap(bitmap, nullptr);
        continue;
      }
      for (int j = 0; j < gh; ++j) {
        for (int i = 0; i < gw; ++i) {
          int x = static_cast<int>(penX) + gx + i;
          int y = static_cast<int>(baseline) - gy - j;
          if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) continue;
          Blend(x, y, ll.color, alpha * bitmap[j * gw + i] / 255.0f);
        }
      }
      stbtt_FreeBitmap(bitmap, nullptr);
    }
  }

  // The quads of a plain mesh (two triangles each), textured over their bounds.
  void DrawMesh(const UIMeshData& mesh, const Texture2D* tex, Color32 tint, float ox, float oy,
                const Box& clip, float alpha) {
    const std::size_t count = mesh.vertices.size();
    for (std::size_t t = 0; t + 5 < mesh.triangles.size(); t += 6) {
      Box b{1e30f, 1e30f, -1e30f, -1e30f};
      float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
      for (std::size_t k = 0; k < 6; ++k) {
        auto i = static_cast<std::size_t>(mesh.triangles[t + k]);
        if (i >= count) return;
        const Vector3& p = mesh.vertices[i];
        b = {std::min(b.x0, ox + p.x), std::min(b.y0, oy + p.y), std::max(b.x1, ox + p.x),
             std::max(b.y1, oy + p.y)};
        if (i < mesh.uv.size()) {
          u0 = std::min(u0, mesh.uv[i].x), u1 = std::max(u1, mesh.uv[i].x);
          v0 = std::min(v0, mesh.uv[i].y), v1 = std::max(v1, mesh.uv[i].y);
        }
      }
      if (!tex || u0 > u1) {
        Fill(b, clip, tint, alpha, nullptr, {});
        continue;
      }
      const auto w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
      Fill(b, clip, tint, alpha, tex, {u0 * w, v0 * h, (u1 - u0) * w, (v1 - v0) * h});
    }
  }

  void Draw(const Transform* t, const Box& parent, const Box& clip, float alpha) {
    const GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    Box box = parent;
    if (auto* r = go->GetComponent<RectTransform>()) {
      float pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
      Vector2 mn = r->offsetMin(), mx = r->offsetMax();
      box = {parent.x0 + pw * r->anchorMin.x + mn.x, parent.y0 + ph * r->anchorMin.y + mn.y,
             parent.x0 + pw * r->anchorMax.x + mx.x, parent.y0 + ph * r->anchorMax.y + mx.y};
    }
    if (auto* g = go->GetComponent<CanvasGroup>()) alpha *= g->alpha;
    auto* mask = go->GetComponent<Mask>();
    bool showGraphic = !mask || !mask->enabled() || mask->showMaskGraphic;
    if (auto* img = go->GetComponent<Image>(); img && img->enabled() && showGraphic) {
      const Sprite* s = img->sprite.get();
      Fill(box, clip, img->color, alpha, s ? s->texture() : nullptr, s ? s->rect() : Rect{},
           Colourful(*img));
    }
    if (auto* raw = go->GetComponent<RawImage>(); raw && raw->enabled() && showGraphic) {
      auto* tex = dynamic_cast<const Texture2D*>(raw->texture.get());
      const Rect& uv = raw->uvRect;
      Fill(box, clip, raw->color, alpha, tex,
           tex ? Rect{uv.x * float(tex->width()), uv.y * float(tex->height()),
                      uv.width * float(tex->width()), uv.height * float(tex->height())}
               : Rect{},
           Colourful(*raw));
    }
    const auto* mesh = go->GetComponent<CanvasRenderer>();
    Vector2 pivot{0.5f, 0.5f};
    if (auto* r = go->GetComponent<RectTransform>()) pivot = r->pivot;
    const float ox = box.x0 + (box.x1 - box.x0) * pivot.x;
    const float oy = box.y0 + (box.y1 - box.y0) * pivot.y;
    if (auto* text = go->GetComponent<Text>(); text && text->enabled()) {
      if (mesh && !mesh->uiVertices().empty())
        WriteGlyphs(mesh->uiVertices(), ox, oy, clip, alpha);
      else
        Write(text->text, text->fontSize, box, clip, text->color, alpha);
    }
    if (auto* g = go->GetComponent<Graphic>(); mesh && mesh->mesh() && g && g->enabled())
      DrawMesh(*mesh->mesh(), mesh->texture(), g->color, ox, oy, clip, alpha);
    Box inner = mask && mask->enabled() ? clip.Intersect(box) : clip;
    for (const Transform* child : t->children()) Draw(child, box, inner, alpha);
  }

 private:
  Texture2D& m_pic;
};

// Whether the tree holds a rectangle anywhere.
bool HoldsUI(const Transform* t) {
  if (t->GetComponent<RectTransform>()) return true;
  for (const Transform* c : t->children())
    if (HoldsUI(c)) return true;
  return false;
}

// The camera named by a root's canvas when that camera renders into a texture, else null.
const Camera* TextureCameraOf(const Transform* root) {
  const Canvas* c = root->GetComponent<Canvas>();
  if (!c || c->worldCamera.empty()) return nullptr;
  for (const Camera* cam : Object::FindObjectsOfType<Camera>())
    if (cam->isActiveAndEnabled() && cam->targetTexture &&
        cam->gameObject()->name() == c->worldCamera)
      return cam;
  return nullptr;
}

void DrawRoots(Texture2D& pic, const Camera* camera) {
  std::vector<const Transform*> roots;
  for (const Transform* t : Object::FindObjectsOfType<Transform>())
    if (!t->parent() && HoldsUI(t) && TextureCameraOf(t) == camera) roots.push_back(t);
  std::stable_sort(roots.begin(), roots.end(), [](const Transform* a, const Transform* b) {
    auto order = [](const Transform* t) {
      const Canvas* c = t->GetComponent<Canvas>();
      return c ? c->sortingOrder : 0;
    };
    return order(a) < order(b);
  });
  Painter painter(pic);
  Box screen{0, 0, float(pic.width()), float(pic.height())};
  for (const Transform* root : roots) painter.Draw(root, screen, screen, 1);
}

}  // namespace

bool UIRenderer::LoadFont(const std::string& path) {
  MappedFile bytes = MappedFile::Open(path, std::size_t{32} << 20);
  if (bytes.empty()) return false;
  Font& f = TheFont();
  f.tried = true;
  f.ok = false;
  f.advances.clear();
  f.bytes = std::move(bytes);
  int offset = stbtt_GetFontOffsetForIndex(f.bytes.data(), 0);
  f.ok = offset >= 0 && stbtt_InitFont(&f.info, f.bytes.data(), offset) != 0;
  return f.ok;
}

std::unique_ptr<Texture2D> UIRenderer::Render(int width, int height) {
  width = std::clamp(width, 1, 8192);
  height = std::clamp(height, 1, 8192);
  EnsureFont();
  for (Camera* cam : Object::FindObjectsOfType<Camera>())
    if (cam->isActiveAndEnabled() && cam->targetTexture) cam->Render();
  auto pic = std::make_unique<Texture2D>(width, height, "Screenshot");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pic->SetPixel(x, y, {0, 0, 0, 255});
  DrawRoots(*pic, nullptr);
  return pic;
}

float UIRenderer::GlyphAdvance(int codePoint, float size) {
  EnsureFont();
  Font& f = TheFont();
  if (!f.ok || size <= 0) return 0;
  if (f.advances.empty()) {
    f.advances.resize(256);
    for (int cp = 0; cp < 256; ++cp) {
      int lsb = 0;
      stbtt_GetCodepointHMetrics(&f.info, cp, &f.advances[static_cast<std::size_t>(cp)], &lsb);
    }
    f.unitScale = stbtt_ScaleForPixelHeight(&f.info, 1.0f);
  }
  int adv = 0;
  if (codePoint >= 0 && codePoint < 256) {
    adv = f.advances[static_cast<std::size_t>(codePoint)];
  } else {
    int lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, codePoint, &adv, &lsb);
  }
  return static_cast<float>(adv) * f.unitScale * size;
}

bool UIRenderer::LineMetrics(float size, float& ascent, float& descent, float& gap) {
  EnsureFont();
  Font& f = TheFont();
  ascent = descent = gap = 0;
  if (!f.ok || size <= 0) return false;
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&f.info, &a, &d, &g);
  float scale = stbtt_ScaleForPixelHeight(&f.info, 1.0f) * size;
  ascent = static_cast<float>(a) * scale;
  descent = static_cast<float>(d) * scale;
  gap = static_cast<float>(g) * scale;
  return true;
}

void UIRenderer::RenderCamera(const Camera& camera, Texture2D& into) {
  EnsureFont();
  for (int y = 0; y < into.height(); ++y)
    for (int x = 0; x < into.width(); ++x) into.SetPixel(x, y, {});
  // Only a camera with a target texture owns trees; one without draws the screen's trees.
  DrawRoots(into, camera.targetTexture ? &camera : nullptr);
}

float UIRenderer::MeasureText(const std::string& text, int size) {
  EnsureFont();
  Font& f = TheFont();
  if (!f.ok || text.empty() || size <= 0) return 0;
  float scale = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(size));
  return WidthOf(f, CodePoints(text), scale);
}

}  // namespace engine
