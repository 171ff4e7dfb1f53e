// UpdateProxy: the component of the first scene that starts the client. At its creation it asks
// for the game-server address; when it starts it sets the platform and, once per process, the
// language (event 5001, language 1 "English"), the run flags (running in the background, the
// screen never sleeping), the studio plugin, the socket client's local-notice encoder and its
// handlers of events 3013 and 100014; then it attaches the update screen under "Canvas0" and runs
// the update flow. When the flow reports its end (state 9) it hands over to the launcher, which
// starts the application frame and the scripts, and frees the flow. Half a second after the
// scripts announce the game (event 3013) it destroys the update screen. Every pause and resume
// empties the connection's list of unanswered requests.
//
// The component may sit on a scene object that starts inactive (a gate before it activates it):
// nothing runs before the object is active.
//
// Main thread only, except MessageToBytes, which the socket client may call from its worker: it
// makes only new objects. The engine owns the component; mUpdateObj borrows the screen object.
#pragma once

#include <cstdint>
#include <vector>

#include "app/client_event.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "update/update_codes.h"

namespace update {

class UpdateProxy : public engine::MonoBehaviour {
 public:
  // Set once the one-time set-up has run; outlives the component, so a later instance does not
  // start a second update run.
  static inline bool mInitialized = false;

  // The update screen (a UI object with a rect transform and a UIUpdateInfoPanel), set by the
  // scene; cleared when the screen is destroyed.
  engine::Handle<engine::GameObject> mUpdateObj;

  // The envelope of a local notice as the socket's reader expects a received frame body: a
  // RawPacket whose RawAny carries only the id as decimal text. No length prefix.
  static std::vector<std::uint8_t> MessageToBytes(int messageId);

  // The listener of the update flow: state 9 starts the hand-over; other states are ignored.
  void UpdateEnd(int stateCode, int errorCode, const UpdateArgs& info);
  // Starts the hand-over; nothing in the host calls it.
  void StartGame();
  // Event 3013: destroys the update screen half a second later.
  void GameStartEnd(app::ClientEvent& eve);
  // Event 100014: nothing.
  void ChangeResolution(app::ClientEvent& eve) {}
  // Makes a copy of the built-in resource "Reporter" when there is one; nothing calls it.
  void GenReport();

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Tests only: the once-per-process flag back to its start.
  static void ResetForTesting() { mInitialized = false; }

 private:
  void Init();
  engine::Routine StartUpdate();
  engine::Routine LoadUpdatePanel();
  engine::Routine _StartGame();
  engine::Routine WaitDestory();
};

}  // namespace update
