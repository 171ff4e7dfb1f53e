#include "platform/zendesk_manager.h"

#include "engine/log.h"
#include "engine/seam.h"
#include "platform/masked_email.h"

namespace platform {

void ZendeskManager::SetUserInfo(const std::string& email, const std::string& name) {
  if (desk != nullptr) {
    if (engine::Status set = desk->SetAnonymousIdentity(email, name); !set)
      engine::Debug::LogError("ZendeskManager SetUserInfo: " + set.message());
  }
  engine::Debug::Log(MaskedEmail(email) + "_" + name);
}

void ZendeskManager::OpenSupport() {
  if (desk == nullptr || !desk->HasUi()) return;
  if (engine::Status shown = desk->ShowSupport(""); !shown)
    engine::Debug::LogError("ZendeskManager OpenSupport: " + shown.message());
}

void ZendeskManager::OpenHelpCenter() {
  if (desk == nullptr || !desk->HasUi()) return;
  if (engine::Status shown = desk->ShowHelpCenter(); !shown)
    engine::Debug::LogError("ZendeskManager OpenHelpCenter: " + shown.message());
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.ZendeskManager.desk",
                                         engine::ResetLayer::Platform,
                                         [] { ZendeskManager::desk = nullptr; }};

}  // namespace
}  // namespace platform
