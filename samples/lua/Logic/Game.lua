-- The game's entry module: the game manager requires it once the Lua host is running and calls
-- Game.OnInitOK; the host tells it about pauses through Game.OnApplicationPause.

Game = Game or {}

function Game.OnInitOK()
  Debugger.Log("Logic/Game: Game.OnInitOK, the scripts drive the game from here")
  -- The host's helpers: the platform and a digest from Util, a configuration document's raw row
  -- (its message class name and its bytes) from LuaHelper (a host without them skips this).
  local Util, LuaHelper = LuaFramework.Util, LuaFramework.LuaHelper
  if Util and LuaHelper then
    local typeName, bytes = LuaHelper.GetXMLData("panel_config")
    Debugger.Log(string.format("Logic/Game: platform %s; panel_config is a %s of %d bytes (md5 %s)",
      tostring(Util.GetPlatform()), typeName, #bytes, Util.md5(bytes)))
  end
end

function Game.OnApplicationPause(paused)
  Debugger.Log("Logic/Game: Game.OnApplicationPause(" .. tostring(paused) .. ")")
end

return Game
