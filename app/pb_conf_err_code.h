// PBConfErrCode: an error-code configuration row (id, output text, type). A plain value; any
// thread.
#pragma once

#include <string>
#include <utility>

namespace app {

class PBConfErrCode {
 public:
  int id() const { return m_id; }
  void set_id(int value) { m_id = value; }
  const std::string& output() const { return m_output; }
  void set_output(std::string value) { m_output = std::move(value); }
  int type() const { return m_type; }
  void set_type(int value) { m_type = value; }

  // "[PBConfErrCode]{id:1, output:text, type:2}"
  std::string ToString() const;

 private:
  int m_id = 0;
  std::string m_output;
  int m_type = 0;
};

}  // namespace app
