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
  -- A picture of the screen with the panel on it ("Screenshot.png" in the local package folder).
  LuaFramework.Util.CaptureScreenshotEx(0, 0, 1280, 720, true)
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
    Game.ShowChips(p_loginPanel.pid)
  end)
  Debugger.Log("Logic/Game: guest login")
  login:SDKLoginGuest(function() end)
end

-- The lobby shows the player's chips (the sample player holds 1,234,567) in the compact form, then
-- rolls them to the amount after a win; once, not again after a reconnect.
function Game.ShowChips(pid)
  if Game.chipsShown or ChipConverter == nil or pid == nil then return end
  local behaviour = PanelManager.GetLuaBehaviourByID(pid)
  if behaviour == nil then return end
  local text = behaviour:GetBehaviour(PanelManager.GetPanelComponent(pid, "Text", "chips"))
  local roller = behaviour:GetBehaviour(PanelManager.GetPanelComponent(pid, "NumberScrollTx",
    "chips"))
  if text == nil or roller == nil then return end
  Game.chipsShown = true
  text.text = ChipConverter.ConvertTo(1234567)
  Debugger.Log("Logic/Game: chips " .. text.text)
  local won = 2500000
  roller:NumberScrollChange(text, won, false, "", function()
    Debugger.Log("Logic/Game: chips rolled to " .. text.text .. " (" ..
      ChipConverter.ConvertToWithComma(won) .. ")")
  end)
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
