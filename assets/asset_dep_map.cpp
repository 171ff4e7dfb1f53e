/*
 * Turns dependency maps into tab-separated text files and back. The save methods bring their data
 * to one list of names and list pointers and hand it to a shared writer. The load methods give a
 * shared line reader a lambda that stores the fields of each line. Loading adds to the map it is
 * given without clearing it first. A file that cannot be written gives false, while one that
 * cannot be opened for reading throws.
 */
#include "assets/asset_dep_map.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace assets {
namespace {

std::string FilePath(std::string_view root, std::string_view stem) {
  std::filesystem::path path(root);
  path /= std::string(stem) + ".txt";
  return path.string();
}

// The parts are views into `text`, which must outlive them. There is at least one part even for
// empty text: "" gives {""}, and "a,,b" gives {"a", "", "b"}.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Writes the entries in the shared line format; false with an error line when the file fails.
template <class Deps>
bool WriteEntries(const std::string& path, std::string_view who,
                  const std::vector<std::pair<std::string, Deps>>& entries) {
  // Binary mode keeps each line end a single '\n' on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    engine::Debug::LogError(std::string(who) + " cannot write " + path);
    return false;
  }
  int index = 0;
  for (const auto& [name, deps] : entries) {
    // A null pointer and an empty list write the same bytes, count 0 and nothing after the third
    // tab, so a reader cannot tell them apart.
    out << index++ << '\t' << name << '\t' << (deps ? deps->size() : 0) << '\t';
    if (deps) {
      for (std::size_t i = 0; i < deps->size(); ++i) {
        if (i > 0) out << ',';
        out << (*deps)[i];
      }
    }
    out << '\n';
  }
  // Buffered data is pushed out here so that a late write error shows in the stream state tested
  // next.
  out.flush();
  if (!out) {
    engine::Debug::LogError(std::string(who) + " cannot write " + path);
    return false;
  }
  return true;
}

// Calls `take(fields)` for every line with at least two tab-separated fields; logs the others.
template <class Take>
void ReadLines(const std::string& path, std::string_view error, Take take) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The stream may fail without setting errno; ENOENT then keeps the exception from carrying
    // code 0.
    throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path);
  }
  std::string line;
  while (std::getline(in, line)) {
    // Binary reading leaves the '\r' of a CRLF line in place, and it would otherwise stick to the
    // last dependency name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The fields point into `line`, which the next getline overwrites, so `take` must copy what it
    // keeps.
    std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() < 2) {
      engine::Debug::LogError(std::string(error) + line);
      continue;
    }
    take(fields);
  }
}

// The entries with their dependency lists pointed to, as WriteEntries takes them.
std::vector<std::pair<std::string, const std::vector<std::string>*>> Pointed(
    const DepEntries& entries) {
  std::vector<std::pair<std::string, const std::vector<std::string>*>> pointed;
  pointed.reserve(entries.size());
  // The loop binds by reference so that &deps is the address inside `entries`; the result is valid
  // only as long as `entries` is.
  for (const auto& [name, deps] : entries) pointed.emplace_back(name, &deps);
  return pointed;
}

std::vector<std::string> Names(std::string_view field) {
  std::vector<std::string> names;
  for (std::string_view name : Split(field, ',')) names.emplace_back(name);
  return names;
}

}  // namespace

bool AssetDepMap::SaveTxt(std::string_view root, const AssetDepMap* assetDeps) {
  if (!assetDeps) {
    engine::Debug::LogError("AssetDepMap.SaveTxt false assetDeps is null.");
    return false;
  }
  std::vector<std::pair<std::string, const std::vector<std::string>*>> entries;
  for (const auto& [asset, deps] : assetDeps->map) {
    entries.emplace_back(asset, deps ? &*deps : nullptr);
  }
  return WriteEntries(FilePath(root, FILE_NAME), "AssetDepMap.SaveTxt", entries);
}

bool AssetDepMap::SaveTxt(std::string_view root, const DepEntries& entries) {
  return WriteEntries(FilePath(root, FILE_NAME), "AssetDepMap.SaveTxt", Pointed(entries));
}

bool AssetDepMap::LoadTxt(std::string_view root, AssetDepMap& assetDdepMap) {
  ReadLines(FilePath(root, FILE_NAME), "AssetDepMap.LoadTxt line error, strs.Length < 2 ",
            [&](const std::vector<std::string_view>& fields) {
              std::optional<std::vector<std::string>> deps;
              // The count in fields[2] is not consulted. "0\tui/x.png" has two fields and leaves
              // the list absent; "0\tui/x.png\t0\t" has four, the last one empty, and gives one
              // empty name.
              if (fields.size() >= 4) deps = Names(fields[3]);
              // A later line with the same name replaces the earlier one.
              assetDdepMap.map[std::string(fields[1])] = std::move(deps);
            });
  return true;
}

bool BundleDepMap::SaveEntries(std::string_view root, const DepEntries& entries) {
  return WriteEntries(FilePath(root, FILE_NAME), "BundleDepMap.SaveTxt", Pointed(entries));
}

bool BundleDepMap::LoadTxt(std::string_view root, BundleDepMap& depMap) {
  ReadLines(FilePath(root, FILE_NAME), "BundleDepMap.LoadTxt line error, strs.Length < 2 ",
            [&](const std::vector<std::string_view>& fields) {
              depMap.map[std::string(fields[1])] =
                  fields.size() >= 4 ? Names(fields[3]) : std::vector<std::string>{};
            });
  return true;
}

}  // namespace assets
