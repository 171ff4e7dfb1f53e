// The process-wide seams that the start-up fills, in one place, and the one reset of everything
// the host keeps for the process, for tests.
//
// A seam is a registration point through which a lower layer reaches a higher one; the start-up
// composes the layers by filling it. Each subsystem's composer (startup/composers.h) fills its
// seams: ComposeApp (startup/compose_app.cpp) the application layer's (CsToLuaHelper's host and
// message hand-over, LocalizationAssistant's configuration store, LuaHelper's configuration
// source and script caller, AppConst's resource version and attribution sources, Util's services
// and text-keyed rows), ComposeFoundation (startup/compose_foundation.cpp) the log manager's
// output factories. InstallSeams() calls them and installs the rest the start-up fills today:
//   - the start-up's share of the script registry (LuaBinder::Provide, startup/
//     game_manager_bindings.h);
//   - GameSocketClient::funcMessageToBytes (net): the envelope of the connection's local notices;
//   - NetManagertoLua::SetServices (net): the account SDK's guest login and device id (a guest
//     passport at once and the engine's device identifier, until the SDK facade is composed),
//     and the age gate's mode;
//   - the consent and app-tracking classes of the script registry (platform);
//   - update::SetPlatform (update): the account SDK's POST, the studio plugin, the free disk
//     space, the phone's URL opener (the upgrade dialogs' store page) and the analytics log's
//     login-process step;
//   - NetManager::loadServerAddr (net): the service manager's server-address request;
//   - ServiceManager::getLuaManager and LauncherGame::startUp (update): the registry's Lua
//     manager and its start-up;
//   - the analytics log's tick sources: the game manager's frame rate, the connection's ping and
//     the open panels.
// startup/seams_filled_test.cpp lists every slot of the update platform, the login manager's
// and Util's services, with the reason for each one left empty.
// The host program calls InstallSeams() before it loads the first scene, since the update flow
// runs before the registry exists.
// The other seams are filled by their subsystems; when one is built, the start-up installs it
// here:
//   - LuaBundleSource::Register (app): the asset facade installs its own while it lives;
//   - AssetRequestHost::SetCurrent (assets): the asset manager installs itself while it lives.
//
// Main thread only.
#pragma once

namespace app {

// Fills the seams above that the start-up owns. The host program calls it first, before it creates
// the registry (AppFacade::Instance()); calling it again changes nothing.
void InstallSeams();

// Tests only: every seam back to empty and every process-wide state of the host back to its
// start: the registry, the start-up's statics and hooks, every singleton of the quit's release
// order (the log manager with its settings), the plain singletons' counters, the application
// constants, resource paths and settings, the analytics envelope, the reflection registry, the
// configuration indexes and the panel rules.
// Tests call it before and after each scenario, so that none depends on the ones before it. The
// engine's own state is the engine fixture's (testing/engine_fixture.h).
void ResetHostForTesting();

}  // namespace app
