// Hex texts for wire-byte tests: "08 96 01" <-> the bytes. Any thread; plain functions.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

namespace testing_support {

// Bytes from two-digit hex groups separated by white space ("08 96 01").
inline std::string Bytes(const std::string& hex) {
  std::string out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// The bytes as lower-case two-digit hex groups separated by single spaces.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02x" : " %02x", c);
    out += buf;
  }
  return out;
}

}  // namespace testing_support
