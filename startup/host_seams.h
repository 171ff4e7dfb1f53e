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
//   - CsToLuaHelper::SetMessageHandOver (app): the game-server connection;
//   - the connection's seams (ComposeNet, startup/compose_net.cpp): GameSocketClient::
//     funcMessageToBytes (the envelope of its local notices), NetManager::loadServerAddr (the
//     service manager's server-address request) and NetManagertoLua::services (the account SDK's
//     facade, the panel manager, the age gate's mode, the analytics log and the scene services);
//   - the consent and app-tracking classes of the script registry (platform);
//   - the update flow's seams (ComposeUpdate, startup/compose_update.cpp): update::
//     platformServices (the account SDK's POST, the studio plugin, the free disk space, the phone's
//     URL opener for the upgrade dialogs' store page and the analytics log's login-process step),
//     ServiceManager::getLuaManager and LauncherGame::startUp (the registry's Lua manager and its
//     start-up);
//   - the configuration store's seams (ComposeSchema, startup/compose_schema.cpp): the template
//     rows' XML form, carried enumerations and record check;
//   - AppConst::SetLocalResVersionSource (app): the update flow's installed resource version;
//   - Util::SetServices (app): the update flow's version record and service manager, the
//     connection's ping and the analytics log (the audio manager, the network monitor, the
//     studio plugin's device calls and the vibration stay at their defaults until they are
//     composed).
// startup/seams_filled_test.cpp lists every slot of the update platform, the login manager's
// and Util's services, with the reason for each one left empty.
// The host program calls InstallSeams() before it loads the first scene, since the update flow
// runs before the registry exists.
// The other seams are filled by their subsystems; when one is built, the start-up installs it
// here:
//   - AppConst::SetAttributionSource (app): the attribution service;
//   - LuaBundleSource::Register (app): the asset facade installs its own while it lives;
//   - AssetRequestHost::current (assets): the asset manager installs itself while it lives.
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
