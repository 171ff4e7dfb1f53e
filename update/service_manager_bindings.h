// "ServiceManager" with its script-facing members (the configuration chain, the server-address
// requests, the server list bytes and the version and path properties; only
// m_OnServiceConfLoaded, isUseMobile and isFirstInstall can be written) and its callback type
// "ServiceManager.ServiceDelegate", and beside it the packaged version record "ResVersion" that
// PackResVersion gives (its fields read-only). Scripts hold the process-wide object and the
// record, which they never own.
// Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace update {

void RegisterServiceManager(bridge::Binder& binder);
void RegisterServiceManagerServiceDelegate(bridge::Binder& binder);

}  // namespace update
