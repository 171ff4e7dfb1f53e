// PBUtility: Protocol Buffers records in files, binary (the wire form) or XML (the object
// serializer's element form: the root element named like the record's class, one child element
// per field set, a list as one element holding an element per entry), and a PBPosition as a point.
//
// Any thread for distinct files; no state is kept. Returned records are the caller's.
#pragma once

#include <google/protobuf/message.h>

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

  // The XML document as a T; none when it cannot be read, is not well formed, holds another
  // type (its root is not named like T) or a value does not read as its field's type.
  template <class T>
  static std::optional<T> LoadPbFromXmlFile(const std::string& path) {
    T pb;
    if (!ReadXmlFile(path, pb)) return std::nullopt;
    return pb;
  }
  // Writes the record as a new UTF-8 XML document with no namespace declarations; false when the
  // file cannot be written.
  static bool SavePbToXmlFile(const std::string& path, const google::protobuf::Message& pb);
  template <class T>
  static bool SavePbToXmlFile(const T& pb, const std::string& path) {
    return SavePbToXmlFile(path, static_cast<const google::protobuf::Message&>(pb));
  }
  // Reads the document into `pb` (replaced only on success).
  static bool ReadXmlFile(const std::string& path, google::protobuf::Message& pb);

  // A PBPosition (x, y, z) as a point.
  template <class P>
  static engine::Vector3 PBVector3ToVector3(const P& pbvec) {
    return {pbvec.x(), pbvec.y(), pbvec.z()};
  }
};

}  // namespace foundation
