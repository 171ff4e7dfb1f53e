-- The game's entry module: the game manager requires it once the Lua host is running and calls
-- Game.OnInitOK; the host tells it about pauses through Game.OnApplicationPause.

Game = Game or {}

function Game.OnInitOK()
  Debugger.Log("Logic/Game: Game.OnInitOK, the scripts drive the game from here")
end

function Game.OnApplicationPause(paused)
  Debugger.Log("Logic/Game: Game.OnApplicationPause(" .. tostring(paused) .. ")")
end

return Game
