// The process-wide seams that the start-up fills, in one place, and the one reset of everything
// the host keeps for the process, for tests.
//
// A seam is a registration point through which a lower layer reaches a higher one; the start-up
// composes the layers by filling it. InstallSeams() installs what the start-up fills today:
//   - CsToLuaHelper::SetHost (app): the registry's Lua manager and its set-up flag;
//   - LocalizationAssistant::SetConfigStore (app): the configuration manager (schema) while it
//     lives;
//   - the start-up's share of the script registry (LuaBinder::Provide, startup/
//     game_manager_bindings.h);
//   - LogManager::SetOutputFactories (foundation): the log file writer and upload client;
//   - LuaHelper::SetConfigSource and SetScriptCaller (app): the configuration manager and the Lua
//     host, for the scripts' data helpers;
//   - CsToLuaHelper::SetMessageHandOver and GameSocketClient::funcMessageToBytes (app, net): the
//     game-server connection and the envelope of its local notices;
//   - NetManagertoLua::SetServices (net): the account SDK's guest login and device id (a guest
//     passport at once and the engine's device identifier, until the SDK facade is composed),
//     and the age gate's mode;
//   - the consent and app-tracking classes of the script registry (platform);
//   - update::SetPlatform (update): the account SDK's POST, the studio plugin, the free disk
//     space, the phone's URL opener (the upgrade dialogs' store page) and the analytics log's
//     login-process step;
//   - AppConst::SetLocalResVersionSource (app): the update flow's installed resource version;
//   - NetManager::loadServerAddr (net): the service manager's server-address request;
//   - ServiceManager::getLuaManager and LauncherGame::startUp (update): the registry's Lua
//     manager and its start-up;
//   - Util::SetServices (app): the update flow's version record and service manager, the
//     connection's ping and the analytics log (the audio manager, the network monitor, the
//     studio plugin's device calls and the vibration stay at their defaults until they are
//     composed).
// startup/seams_filled_test.cpp lists every slot of the update platform, the login manager's
// and Util's services, with the reason for each one left empty.
// The seams of the panels (ui/), the widgets (widgets/) and the platform services (platform/) are
// filled by their composers (startup/composers.h), which InstallSeams() calls.
// The host program calls InstallSeams() before it loads the first scene, since the update flow
// runs before the registry exists.
// The other seams are filled by their subsystems; when one is built, the start-up installs it
// here:
//   - AppConst::SetAttributionSource (app): the attribution service;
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
