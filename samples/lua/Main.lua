-- Entry script of the sample content. The Lua host runs this file once it has started and then
-- calls the global Main; from then on the looper calls Update every frame.

local beats = 0
local sinceBeat = 0

function Main()
  Debugger.Log("Main.lua: Main started on " .. _VERSION)
end

-- The looper's per-frame entry: one line a second of real time.
function Update(deltaTime, unscaledDeltaTime)
  if Game ~= nil and Game.OnFrame ~= nil then Game.OnFrame() end
  sinceBeat = sinceBeat + unscaledDeltaTime
  if sinceBeat >= 1 then
    sinceBeat = sinceBeat - 1
    beats = beats + 1
    Debugger.Log(string.format("Main.lua: looper beat %d (frame %d)", beats, Engine.Time.frameCount))
  end
end
