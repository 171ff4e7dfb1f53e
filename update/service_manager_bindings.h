// "ServiceManager" with its script-facing members (the configuration chain, the server-address
// requests, the server list bytes and the version and path properties; only
// m_OnServiceConfLoaded, isUseMobile and isFirstInstall can be written) and its callback type
// "ServiceManager.ServiceDelegate". Scripts hold the process-wide object, which they never own.
// Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace update {

void RegisterServiceManager(bridge::Binder& binder);
void RegisterServiceManagerServiceDelegate(bridge::Binder& binder);

}  // namespace update
