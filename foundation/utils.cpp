#include "foundation/utils.h"

#include <cstdio>
#include <optional>

namespace foundation {
namespace {

// One decoded code point and the bytes it took; none for a malformed sequence.
struct Decoded {
  char32_t cp;
  std::size_t length;
};

std::optional<Decoded> DecodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + len > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

// The pictographic code points of the supplementary planes (what the UTF-16 surrogate-pair forms
// of emoji cover): the extended pictographic ranges, the regional indicators (flags are pairs of
// them) and the skin-tone modifiers.
struct Range {
  char32_t first, last;
};
constexpr Range kEmojiRanges[] = {
    {0x1F000, 0x1F0FF}, {0x1F10D, 0x1F10F}, {0x1F12F, 0x1F12F}, {0x1F16C, 0x1F171},
    {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1AD, 0x1F1FF},
    {0x1F201, 0x1F20F}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A},
    {0x1F23C, 0x1F23F}, {0x1F249, 0x1F53D}, {0x1F546, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F774, 0x1F77F}, {0x1F7D5, 0x1F7FF}, {0x1F80C, 0x1F80F}, {0x1F848, 0x1F84F},
    {0x1F85A, 0x1F85F}, {0x1F888, 0x1F88F}, {0x1F8AE, 0x1F8FF}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};
bool IsEmojiBase(char32_t cp) {
  for (const Range& r : kEmojiRanges)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}
bool IsSkinTone(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
constexpr char32_t kVariationSelector = 0xFE0F;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// The byte length of the emoji sequence starting at i; 0 when none starts there.
std::size_t EmojiAt(std::string_view s, std::size_t i) {
  std::size_t end = i;
  auto take = [&](auto pred) {
    if (end >= s.size()) return false;
    auto d = DecodeAt(s, end);
    if (!d || !pred(d->cp)) return false;
    end += d->length;
    return true;
  };
  if (!take(IsEmojiBase)) return 0;
  for (;;) {
    take([](char32_t cp) { return cp == kVariationSelector; });
    take(IsSkinTone);
    const std::size_t beforeJoin = end;
    if (!take([](char32_t cp) { return cp == kZeroWidthJoiner; })) break;
    if (!take(IsEmojiBase)) {
      end = beforeJoin;  // a joiner not followed by an emoji is not part of the sequence
      break;
    }
  }
  return end - i;
}

// The byte length of the character (or malformed byte) at i.
std::size_t Advance(std::string_view s, std::size_t i) {
  auto d = DecodeAt(s, i);
  return d ? d->length : 1;
}

engine::Transform* NodeOf(engine::GameObject* go) {
  return go && go->IsAlive() ? go->transform() : nullptr;
}

}  // namespace

std::string Utils::Size2String(std::uint64_t size) {
  const float mb = static_cast<float>(size) / 1024.0f / 1024.0f;
  char text[64];
  std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(mb));
  return text;
}

engine::Transform* Utils::TranChild(engine::Transform* node, std::string_view subnode) {
  if (node == nullptr || !node->IsAlive() || subnode.empty()) return nullptr;
  return node->Find(subnode);
}

engine::GameObject* Utils::Child(engine::Transform* node, std::string_view subnode) {
  engine::Transform* t = TranChild(node, subnode);
  return t ? t->gameObject() : nullptr;
}

engine::GameObject* Utils::Child(engine::GameObject* go, std::string_view subnode) {
  return Child(NodeOf(go), subnode);
}

engine::Transform* Utils::TranPeer(engine::Transform* node, std::string_view subnode) {
  if (node == nullptr || !node->IsAlive()) return nullptr;
  return TranChild(node->parent(), subnode);
}

engine::GameObject* Utils::Peer(engine::Transform* node, std::string_view subnode) {
  engine::Transform* t = TranPeer(node, subnode);
  return t ? t->gameObject() : nullptr;
}

engine::GameObject* Utils::Peer(engine::GameObject* go, std::string_view subnode) {
  return Peer(NodeOf(go), subnode);
}

bool Utils::CheckEmoji(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += Advance(text, i))
    if (EmojiAt(text, i) > 0) return true;
  return false;
}

std::string Utils::ReplaceEmoji(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::size_t n = EmojiAt(text, i); n > 0) {
      i += n;
      continue;
    }
    const std::size_t n = Advance(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace foundation
