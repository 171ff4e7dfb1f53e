#include "schema/group_file_writer.h"

#include <algorithm>

namespace schema {

namespace {

class Out {
 public:
  void U8(std::uint8_t v) { m_bytes.push_back(v); }
  void U16(std::uint16_t v) { U8(v & 0xFF), U8(static_cast<std::uint8_t>(v >> 8)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Bytes(const std::string& s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
  void Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::size_t size() const { return m_bytes.size(); }
  std::vector<std::uint8_t>& bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

void TypeNames(Out& out, const std::vector<std::string>& names) {
  out.U16(static_cast<std::uint16_t>(names.size()));
  for (const auto& n : names) {
    out.U8(static_cast<std::uint8_t>(n.size()));
    out.Bytes(n);
  }
}

struct Pending {
  std::size_t patchAt;
  const GroupRow* row;
};

void Records(Out& out, const std::vector<Pending>& pending) {
  for (const Pending& p : pending) {
    out.Patch32(p.patchAt, static_cast<std::uint32_t>(out.size()));
    out.U16(p.row->typeIndex);
    out.U32(static_cast<std::uint32_t>(p.row->payload.size()));
    out.Bytes(p.row->payload);
  }
}

}  // namespace

std::vector<std::uint8_t> WriteTableGroup(const std::string& groupKey,
                                          const std::vector<GroupSheet>& sheets,
                                          const std::vector<std::string>& typeNames) {
  Out out;
  out.U16(static_cast<std::uint16_t>(groupKey.size()));
  out.Bytes(groupKey);
  out.U16(static_cast<std::uint16_t>(sheets.size()));
  const std::size_t offsetsAt = out.size();
  for (std::size_t i = 0; i < sheets.size(); ++i) out.U32(0);
  std::vector<Pending> pending;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const GroupSheet& sheet = sheets[i];
    out.Patch32(offsetsAt + 4 * i, static_cast<std::uint32_t>(out.size()));
    out.U16(static_cast<std::uint16_t>(sheet.name.size()));
    out.Bytes(sheet.name);
    std::vector<const GroupRow*> rows;
    for (const auto& r : sheet.rows) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [&](const GroupRow* a, const GroupRow* b) {
      return sheet.keyed ? a->key < b->key : a->id < b->id;
    });
    out.U32(static_cast<std::uint32_t>(rows.size()) | (sheet.keyed ? 0x80000000u : 0u));
    for (const GroupRow* r : rows) {
      if (sheet.keyed) {
        out.U8(static_cast<std::uint8_t>(r->key.size()));
        out.Bytes(r->key);
      } else {
        out.U32(r->id);
      }
      pending.push_back({out.size(), r});
      out.U32(0);
    }
  }
  TypeNames(out, typeNames);
  Records(out, pending);
  return std::move(out.bytes());
}

std::vector<std::uint8_t> WriteDocumentGroup(const std::string& groupKey,
                                             const std::vector<GroupRow>& items,
                                             const std::vector<std::string>& typeNames) {
  Out out;
  out.U16(static_cast<std::uint16_t>(groupKey.size()));
  out.Bytes(groupKey);
  out.U16(static_cast<std::uint16_t>(items.size()));
  std::vector<Pending> pending;
  for (const GroupRow& item : items) {
    out.U16(static_cast<std::uint16_t>(item.key.size()));
    out.Bytes(item.key);
    pending.push_back({out.size(), &item});
    out.U32(0);
  }
  TypeNames(out, typeNames);
  Records(out, pending);
  return std::move(out.bytes());
}

}  // namespace schema
