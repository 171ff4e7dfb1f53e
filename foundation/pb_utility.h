// PBUtility: Protocol Buffers records in binary files, and a PBPosition as a point.
//
// Any thread for distinct files. T is a generated message class; nothing here owns more than
// the record it returns.
#pragma once

#include <fstream>
#include <ios>
#include <optional>
#include <string>

#include "engine/math.h"

namespace foundation {

class PBUtility {
 public:
  // The whole file as one message of type T; none when the file cannot be read or does not parse.
  template <class T>
  static std::optional<T> LoadPbFromBinFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    T pb;
    if (!pb.ParseFromIstream(&in)) return std::nullopt;
    return pb;
  }
  // Writes the message to the file (created or replaced); false when it cannot be written.
  template <class T>
  static bool SavePbToBinFile(const T& pb, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    return pb.SerializeToOstream(&out) && out.flush().good();
  }
  // A PBPosition (x, y, z) as a point.
  template <class P>
  static engine::Vector3 PBVector3ToVector3(const P& pbvec) {
    return {pbvec.x(), pbvec.y(), pbvec.z()};
  }
};

}  // namespace foundation
