// The process-wide seams that the start-up fills, in one place, and the one reset of everything
// the host keeps for the process, for tests.
//
// A seam is a registration point through which a lower layer reaches a higher one: one
// engine::Seam (engine/seam.h), declared where its callers look for it and known to the seam
// registry by name. The start-up composes the layers by filling them: each subsystem's composer
// (startup/composers.h, startup/compose_<folder>.cpp) fills that subsystem's seams, and
// InstallSeams() calls every composer and provides the start-up's own share of the script
// registry (LuaBinder::Provide). A few seams are filled by the object that serves them while it
// lives (LuaBundleSource::Register by the asset facade, AssetRequestHost::current by the asset
// manager); startup/seams_filled_test.cpp runs the real start-up and says, for every seam the
// registry lists, who fills it or why it stays empty.
// The host program calls InstallSeams() before it creates the registry and loads the first
// scene, since the update flow runs before the registry exists.
//
// Main thread only.
#pragma once

namespace app {

// Fills the seams above that the start-up owns. The host program calls it first, before it creates
// the registry (AppFacade::Instance()); calling it again changes nothing.
void InstallSeams();

// Tests only: the whole process back to its start in one call (engine::ResetProcess()): every
// state a layer registered beside itself (the start-up's registry and quit order, the singletons,
// application constants, configuration indexes, panel rules, ...), highest layer first, then every
// seam. Tests call it before and after each scenario, so that none depends on the ones before it.
// The engine's own objects are the engine fixture's (testing/engine_fixture.h).
void ResetHostForTesting();

}  // namespace app
