#include "platform/bi_log.h"

#include "app/bi_base.h"
#include "platform/ylsdk.h"
#include "schema/proto/analytics_records.pb.h"

namespace platform {
namespace {

// The role base every record carries, in its order.
app::BIBase::Map RoleBase() {
  return {{"role_id", app::BIBase::role_id()},
          {"role_name", app::BIBase::role_name()},
          {"role_level", app::BIBase::role_level()},
          {"server_id", app::BIBase::server_id()},
          {"server_ip", app::BIBase::server_ip()}};
}

}  // namespace

bool BILog::SetLoginProcessBI(const std::string& action, const std::string& detail) {
  Velotra::Common::Config::PBBILoginProcess record;
  record.set_action(action);
  if (!detail.empty()) record.set_detail(detail);
  const YLValue attrs = YLSDK_Event::BIAttrs(YLSDK::Instance());
  if (attrs.is_object()) {
    if (auto it = attrs.find("device_id"); it != attrs.end() && it->is_string())
      record.set_device_id(it->get<std::string>());
    if (auto it = attrs.find("android_id"); it != attrs.end() && it->is_string())
      record.set_android_id(it->get<std::string>());
  }
  app::BIBase::Map base = RoleBase();
  app::BIBase::Log("login_process", record, base);
  return true;
}

}  // namespace platform
