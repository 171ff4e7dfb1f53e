#include "app/pb_conf_err_code.h"

namespace app {

std::string PBConfErrCode::ToString() const {
  return "[PBConfErrCode]{id:" + std::to_string(m_id) + ", output:" + m_output +
         ", type:" + std::to_string(m_type) + "}";
}

}  // namespace app
