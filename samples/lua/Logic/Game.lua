-- The game's entry module: the game manager requires it once the Lua host is running and calls
-- Game.OnInitOK; the host tells it about pauses through Game.OnApplicationPause. It opens the
-- login panel, whose controller p_loginPanel follows.

Game = Game or {}

-- Absent where the host runs without its UI framework.
local PanelManager = LuaFramework and LuaFramework.PanelManager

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
  local panels = PanelManager and PanelManager.Instance()
  if panels == nil then return end
  panels:ShowPanel("p_login", 1, function(pid)
    Debugger.Log("Logic/Game: login panel opened, pid " .. tostring(pid))
    -- The game's first screen is up: the start-up's update screen can go.
    local events = Velotra and Velotra.Engine and Velotra.Engine.ClientEvents
    if events and events.ClientEventHelper then events.ClientEventHelper.PushEvent(3013) end
  end, 0)
end

function Game.OnApplicationPause(paused)
  Debugger.Log("Logic/Game: Game.OnApplicationPause(" .. tostring(paused) .. ")")
end

-- The panel manager asks the scripts to open a panel by its controller name (p_shopCtrl).
function showPanel(ctrlName)
  local panels = PanelManager and PanelManager.Instance()
  if panels == nil then return end
  local panelName = string.gsub(ctrlName, "Ctrl", "Panel")
  panels:ShowPanel(panelName, 1, nil, 0)
end

-- The login panel's controller: its lifecycle entries are called by the panel's behaviour.
p_loginPanel = p_loginPanel or {}

function p_loginPanel.Awake(pid)
  p_loginPanel.pid = pid
  local behaviour = PanelManager.GetLuaBehaviourByID(pid)
  p_loginPanel.account = PanelManager.GetPanelComponent(pid, "InputField", "account")
  local guest = PanelManager.GetPanelComponent(pid, "Button", "guestBtn")
  PanelManager.ButtonAddClick(pid, guest, p_loginPanel.OnGuestClick)
  Debugger.Log("p_loginPanel: Awake, pid " .. tostring(pid) .. ", guest button " .. tostring(guest))
  -- The title and the button's label through the widget operations.
  local title = PanelManager.GetPanelComponent(pid, "Text", "title")
  PanelManager.SetTextValue(pid, title, "Texas Hold'em")
  PanelManager.SetButtonValue(behaviour, guest, "Play as guest")
  Debugger.Log("p_loginPanel: title \"" .. PanelManager.GetTextValue(pid, title) ..
    "\", button \"" .. PanelManager.GetButtonValue(pid, guest) .. "\"")
  -- The coin beside the title: an icon of the runtime atlases, drawn once its picture loads.
  local coin = PanelManager.GetPanelComponent(pid, "UIIcon", "coin")
  PanelManager.SetIcon(pid, coin, "coin")
  Debugger.Log("p_loginPanel: icon coin " .. tostring(coin))
end

-- Logs the panel's tree, one line per object, by its transform path.
local function LogTree(transform)
  Debugger.Log("p_loginPanel: tree " .. PanelManager.GetTransformPath(transform))
  for i = 0, transform.childCount - 1 do
    LogTree(transform:GetChild(i))
  end
end

function p_loginPanel.AwakeLate(go)
end

function p_loginPanel.Start()
  Debugger.Log("p_loginPanel: Start")
  local behaviour = PanelManager.GetLuaBehaviourByID(p_loginPanel.pid)
  if behaviour ~= nil then LogTree(behaviour.transform) end
  p_loginPanel.started = true
  -- The player's chips roll first; the lobby follows once they have (or at once without them).
  Game.ShowChips(p_loginPanel.pid, function()
    if Game.lobbyLogin then Game.EnterLobby(Game.lobbyLogin) end
  end)
end

-- The scripts' auto-login entry: the launcher of the start-up flow calls it by name, once, after
-- the whole start-up. No account to remember on this device: log in as a guest at once, as a
-- first start does.
LoginManager = LoginManager or {}

function LoginManager.AutoLogin()
  Game.LoginAsGuest()
end

function p_loginPanel.OnEnable()
end

function p_loginPanel.OnDestroy()
end

function p_loginPanel.OnDisable()
  Debugger.Log("p_loginPanel: OnDisable")
end

function p_loginPanel.OnGuestClick()
  Debugger.Log("p_loginPanel: guest login clicked")
  PanelManager.Instance():ShowPanel("p_loginPanel", 0, nil, 0)
  Game.LoginAsGuest()
end

-- The guest login through the login manager. The server's login answer verifies the connection;
-- the game takes it from there (the lobby), and tells the login manager it succeeded.
local SC_MSG_Login_Response = 10486018

function Game.LoginAsGuest()
  local helper = LuaFramework.LuaHelper
  local login = helper and helper.GetNetManager()
  local connection = QNNetwork and QNNetwork.NetManager.GetInstance()
  if login == nil or connection == nil then return end
  connection:Register(SC_MSG_Login_Response, function(msgId, retCode, bytes)
    Debugger.Log(string.format("Logic/Game: login answered (result %d, %d bytes): in the lobby",
      retCode, #bytes))
    login:OnLoginSucceed()
    Game.EnterLobby(login)
  end)
  -- The demo picks the road with DEMO_LOGIN ("facebook", "apple"; the guest login otherwise).
  local road = os.getenv and os.getenv("DEMO_LOGIN") or ""
  if road == "facebook" then
    Debugger.Log("Logic/Game: social login")
    login:SDKLoginFacebook(function() end)
  elseif road == "apple" then
    Debugger.Log("Logic/Game: Sign in with Apple")
    login:SDKLoginApple(function() end)
  else
    Debugger.Log("Logic/Game: guest login")
    login:SDKLoginGuest(function() end)
  end
end

-- The login panel shows the player's chips (the sample player holds 1,234,567) in the compact
-- form, then rolls them to the amount after a win, and calls `done` once they have; once, not
-- again after a reconnect (then, or without the chips, `done` runs at once).
function Game.ShowChips(pid, done)
  local behaviour = not Game.chipsShown and ChipConverter ~= nil and pid ~= nil and
    PanelManager.GetLuaBehaviourByID(pid)
  local text = behaviour and
    behaviour:GetBehaviour(PanelManager.GetPanelComponent(pid, "Text", "chips"))
  local roller = behaviour and
    behaviour:GetBehaviour(PanelManager.GetPanelComponent(pid, "NumberScrollTx", "chips"))
  done = done or function() end
  if not text or not roller then
    done()
    return
  end
  Game.chipsShown = true
  Game.chipsRolling = true
  text.text = ChipConverter.ConvertTo(1234567)
  Debugger.Log("Logic/Game: chips " .. text.text)
  local won = 2500000
  roller:NumberScrollChange(text, won, false, "", function()
    Debugger.Log("Logic/Game: chips rolled to " .. text.text .. " (" ..
      ChipConverter.ConvertToWithComma(won) .. ")")
    Game.chipsRolling = false
    done()
  end)
end

-- The lobby: its music, then its scene with the loading progress (a line each quarter), then its
-- panel once the scene is there. The scene replaces the first one only after the login panel has
-- started and its chips have rolled; a login after a reconnect finds the lobby there already.
function Game.EnterLobby(login)
  if Game.inLobby then return end
  if not Game.musicOn then
    Game.musicOn = true
    LuaFramework.Util.PlayBgMusic("lobby_bgm")
  end
  if not p_loginPanel.started or Game.chipsRolling then
    Game.lobbyLogin = login
    return
  end
  Game.inLobby = true
  local quarter = 0
  login:LoadLevel("Lobby", function(progress)
    if progress >= (quarter + 1) * 0.25 and quarter < 4 then
      quarter = math.floor(progress * 4)
      Debugger.Log(string.format("Logic/Game: lobby scene %d%%", math.floor(progress * 100)))
      if quarter == 4 then Game.OnLobbyLoaded() end
    end
  end)
end

function Game.OnLobbyLoaded()
  Debugger.Log("Logic/Game: lobby scene loaded, the lobby panel opens")
  Game.OpenLobby()
end

-- The lobby: a recycled list of the open tables, opened once after the first login.
function Game.OpenLobby()
  if Game.lobbyOpened then return end
  Game.lobbyOpened = true
  PanelManager.Instance():ShowPanel("p_lobbyPanel", 1, nil, 0)
end

-- Work the scripts spread over frames: the looper calls Game.OnFrame once a frame.
local frameTasks = {}

function Game.OnFrame()
  local task = frameTasks[1]
  if task ~= nil and task() then table.remove(frameTasks, 1) end
end

p_lobbyPanel = p_lobbyPanel or {}

local kTables = 300
local kBlinds = {"1/2", "5/10", "25/50", "100/200", "500/1K"}

function p_lobbyPanel.Awake(pid)
  p_lobbyPanel.pid = pid
  p_lobbyPanel.shown = {}
  local list = PanelManager.GetPanelComponent(pid, "UIWarpContent", "tables")
  -- Each item the list gives a table to: its label through the item's own component ids.
  PanelManager.InitWarpContent(pid, list, "", kTables, true, function(subpid, index)
    local label = PanelManager.GetPanelComponent(pid, subpid, "Text", "label")
    PanelManager.SetTextValue(pid, subpid, label, string.format("Table %03d   blinds %s   %d/9 seated",
      index + 1, kBlinds[index % #kBlinds + 1], (index * 7) % 10))
    p_lobbyPanel.shown[index] = true
  end)
  Debugger.Log("p_lobbyPanel: " .. kTables .. " tables, " .. p_lobbyPanel.ShownText())
end

-- The rows that have had an item, as "first..last".
function p_lobbyPanel.ShownText()
  local first, last
  for index in pairs(p_lobbyPanel.shown) do
    if first == nil or index < first then first = index end
    if last == nil or index > last then last = index end
  end
  return "rows " .. tostring(first) .. ".." .. tostring(last) .. " shown"
end

function p_lobbyPanel.Start()
  local pid = p_lobbyPanel.pid
  local behaviour = PanelManager.GetLuaBehaviourByID(pid)
  local scroll = behaviour:GetBehaviour(PanelManager.GetPanelComponent(pid, "ScrollRect", "tables"))
  -- A finger drag up the list, 48 units a frame for 15 frames; then the list glides on and stops.
  local drag = Engine.EventSystems.PointerEventData.New()
  local frame = 0
  table.insert(frameTasks, function()
    if frame == 0 then
      p_lobbyPanel.shown = {}
      scroll:OnBeginDrag(drag)
    elseif frame <= 15 then
      drag.position = Engine.Vector2.New(0, 48 * frame)
      scroll:OnDrag(drag)
    elseif frame == 16 then
      scroll:OnEndDrag(drag)
    elseif frame == 40 then
      Debugger.Log("p_lobbyPanel: dragged, " .. p_lobbyPanel.ShownText())
      -- A picture of the screen with the lobby on it: the list and the welcome line with its
      -- inline coin ("Screenshot.png" in the local package folder).
      LuaFramework.Util.CaptureScreenshotEx(0, 0, 1280, 720, true)
      return true
    end
    frame = frame + 1
    return false
  end)
end

function p_lobbyPanel.AwakeLate(go)
end

function p_lobbyPanel.OnEnable()
end

function p_lobbyPanel.OnDisable()
end

function p_lobbyPanel.OnDestroy()
end

-- The host asks the scripts to show or close a panel by name (the wait panel around a login, the
-- login panel after a logout).
function ShowPanel(panelName)
  Debugger.Log("Logic/Game: ShowPanel " .. tostring(panelName))
end

function ClosePanel(panelName)
  Debugger.Log("Logic/Game: ClosePanel " .. tostring(panelName))
end

return Game
