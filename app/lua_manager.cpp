#include "app/lua_manager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/app_const.h"
#include "app/lua_binder.h"
#include "app/lua_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "bridge/lua_coroutine.h"
#include "bridge/native_modules.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/web_request.h"

namespace app {
namespace {

// The package folder of the asset facade under the local package folder, and the Lua folders in
// it: plain sources, byte code for 64-bit and for 32-bit processes.
constexpr const char* kAssetBundleFolder = "AssetBundle";
constexpr const char* kLuaFolder = "lua";
constexpr const char* kLua64Folder = "lua64";
constexpr const char* kLua32Folder = "lua32";

std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether the last segment of a path has an extension ("a/b.bundle" yes, "a.b/c" no).
bool HasExtension(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  return dot != std::string_view::npos && dot + 1 < last.size();
}

void LogWarning(const bridge::LuaException& e) {
  engine::Debug::Write(engine::LogType::Warning, e.what(), e.stackTrace());
}

}  // namespace

LuaManager::~LuaManager() = default;

// ---- start-up ----

engine::Routine LuaManager::InitStart(bool loadFromLocal) {
  if (m_lua && InLuaCall()) {
    engine::Debug::LogWarning("LuaManager.InitStart: the Lua state is running a call; ignored");
    co_return;
  }
  CloseNow();
  try {
    m_loader = std::make_unique<LuaLoader>();
    m_lua = std::make_unique<bridge::LuaState>(m_loader.get());
    OpenLibs();
    m_lua->LuaSetTop(0);
    LuaBinder::Bind(*m_lua);
    // The delegate factory is the binder's (registered with the types above); Lua coroutines
    // that wait on the engine's routines run on this component.
    bridge::LuaCoroutine::Register(*m_lua, this);
  } catch (const bridge::LuaException& e) {
    LogWarning(e);
    CloseNow();
    co_return;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
    CloseNow();
    co_return;
  }

  engine::Routine bundles = InitLuaBundle(loadFromLocal);
  co_await std::move(bundles);
  if (!m_lua) co_return;  // closed while the bundles loaded

  InitDebugLib();
  try {
    m_lua->Start();
    StartMain();
    StartLooper();
  } catch (const bridge::LuaException& e) {
    LogWarning(e);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
  }
}

std::string LuaManager::ChooseLuaFolder() {
  if (!AppConst::LuaByteMode) return kLuaFolder;
  if constexpr (sizeof(void*) == 8) {
    engine::Debug::LogWarning("!!!!Arm64bit");
    return kLua64Folder;
  } else {
    engine::Debug::LogWarning("!!!!Arm32bit");
    return kLua32Folder;
  }
}

std::vector<std::string> LuaManager::SplitList(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      entries.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (!entries.empty() && entries.back().empty()) entries.pop_back();
  return entries;
}

engine::Routine LuaManager::InitLuaBundle(bool loadFromLocal) {
  if (!m_loader || !m_lua) co_return;
  if (!m_loader->BundleMode()) {
    m_lua->AddSearchPath(ResourcesPath::localBundlePath() + "lua/");
    // Editor mode (loose files of the authoring project): the project's own Lua folder too, as
    // the script bridge searches it outside bundle mode.
    if (ResourcesSetting::LoaderType == ELoaderType::LoaderType_Local)
      m_lua->AddSearchPath(LuaConst::luaDir() + "/");
    co_return;
  }
  std::string luaFolder = ChooseLuaFolder();
  std::string listPath = ResourcesPath::localBundlePath() + "/" + kAssetBundleFolder + "/" +
                         luaFolder + "/ab_files.txt";
  std::vector<std::string> entries;
  if (loadFromLocal) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(listPath, ec)) in.open(listPath, std::ios::binary);
    if (!in.is_open() || !in) {
      engine::Debug::LogWarning("load lua file list failed." + listPath);
      co_return;
    }
    std::stringstream text;
    text << in.rdbuf();
    entries = SplitList(text.str());
  } else {
    std::unique_ptr<engine::WebRequest> request =
        engine::WebRequest::Get(engine::WebRequest::UrlOf(listPath));
    co_await *request->SendWebRequest();
    if (!m_lua) co_return;  // closed while the list was fetched
    if (request->result() != engine::WebRequest::Result::Success) {
      engine::Debug::LogWarning("load lua file list failed." + listPath);
      engine::Debug::LogWarning(request->error());
      co_return;
    }
    entries = SplitList(request->text());
  }

  std::shared_ptr<ILuaBundleBatch> batch = BatchLoadLua(entries);
  engine::WaitUntil loaded{[batch] { return batch->IsDone(); }};
  co_await std::move(loaded);
  if (!m_loader) co_return;  // closed meanwhile
  for (std::size_t i = 0; i < batch->Count(); ++i)
    m_loader->AddBundle(batch->Package(i), batch->FilePath(i), luaFolder);
}

std::vector<LuaBundleRequest> LuaManager::BatchRequests(const std::vector<std::string>& files) {
  std::vector<LuaBundleRequest> requests;
  std::string root =
      (std::filesystem::path(ResourcesPath::localBundlePath()) / kAssetBundleFolder).string();
  for (const std::string& entry : files) {
    if (entry.empty()) continue;
    std::string path = root + "/" + ToLower(entry);
    if (!HasExtension(path)) path += ResourcesSetting::BundleExtensions;
    requests.push_back({std::move(path), entry});
  }
  return requests;
}

std::shared_ptr<ILuaBundleBatch> LuaManager::BatchLoadLua(const std::vector<std::string>& files) {
  std::vector<LuaBundleRequest> requests = BatchRequests(files);
  std::shared_ptr<ILuaBundleBatch> batch;
  if (ILuaBundleSource* source = LuaBundleSource::Get()) batch = source->StartBatch(requests);
  return batch ? batch : LuaBundleSource::FailedBatch(std::move(requests));
}

void LuaManager::OpenLibs() {
  if (!m_lua) return;
  bridge::NativeModules::OpenAll(
      *m_lua, {"pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice", "pb.unsafe", "socket.core"});
  OpenCJson();
}

void LuaManager::OpenCJson() {
  if (m_lua) m_lua->OpenCJson();
}

void LuaManager::InitDebugLib() {
  if (LuaConst::openLuaSocket) OpenLuaSocket();
  if (LuaConst::openZbsDebugger) OpenZbsDebugger("localhost");
}

void LuaManager::OpenLuaSocket() {
  LuaConst::openLuaSocket = true;
  if (!m_lua) return;
  m_lua->BeginPreLoad();
  m_lua->RegFunction("socket.core", &LuaManager::LuaOpen_Socket_Core);
  m_lua->RegFunction("mime.core", &LuaManager::LuaOpen_Mime_Core);
  m_lua->EndPreLoad();
}

void LuaManager::OpenZbsDebugger(std::string ip) {
  if (!m_lua) return;
  m_lua->DoString("DebugServerIp = '" + ip + "'", "OpenZbsDebugger");
}

int LuaManager::LuaOpen_Socket_Core(lua_State* L) { return bridge::NativeModules::SocketCore()(L); }

int LuaManager::LuaOpen_Mime_Core(lua_State* L) { return bridge::NativeModules::MimeCore()(L); }

void LuaManager::StartMain() {
  if (!m_lua) throw bridge::LuaException("the Lua state is closed", "");
  m_lua->DoFile("Main.lua");
  bridge::LuaFunction main = m_lua->GetFunction("Main", true);
  if (!main) throw bridge::LuaException("attempt to call a nil value (global 'Main')", "");
  lua_State* L = m_lua->L();
  int top = lua_gettop(L);
  int h = main.BeginPCall(L);
  if (lua_pcall(L, 0, 0, h) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string all = text ? std::string(text, len) : std::string("error in Main");
    lua_settop(L, top);
    main.Release();
    std::size_t at = all.find("\nstack traceback:");
    if (at == std::string::npos) throw bridge::LuaException(all, "");
    throw bridge::LuaException(all.substr(0, at), all.substr(at + 1));
  }
  lua_settop(L, top);
  main.Release();
}

void LuaManager::StartLooper() {
  if (!m_lua) return;
  if (bridge::LuaLooperComponent* old = m_loop.get()) old->Destroy();
  bridge::LuaLooperComponent* looper = gameObject()->AddComponent<bridge::LuaLooperComponent>();
  looper->SetLuaState(m_lua.get());
  m_loop = looper;
}

// ---- look-ups and calls ----

bridge::LuaFunction LuaManager::GetFunction(std::string_view funcName) {
  return m_lua ? m_lua->GetFunction(funcName, true) : bridge::LuaFunction();
}

bridge::LuaTable LuaManager::GetTable(std::string_view tableName) {
  return m_lua ? m_lua->GetTable(tableName, true) : bridge::LuaTable();
}

void LuaManager::RequireFile(std::string_view filename) {
  if (m_lua && !m_lua->IsDisposed()) m_lua->Require(filename);
}

void LuaManager::DoFile(std::string_view filename) {
  if (m_lua && !m_lua->IsDisposed()) m_lua->DoFile(filename);
}

void LuaManager::LuaGC() {
  if (m_lua) m_lua->LuaGC();
}

bool LuaManager::InLuaCall() const {
  lua_State* L = m_lua ? m_lua->L() : nullptr;
  lua_Debug ar;
  return L && lua_getstack(L, 0, &ar) == 1;
}

bool LuaManager::CallNamed(std::string_view name, std::initializer_list<LuaCallArg> args,
                           std::optional<std::string>* error) {
  lua_State* L = m_lua ? m_lua->L() : nullptr;
  if (!L) return false;
  const bridge::StateCore& core = *m_lua->core();
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.tracebackRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core.lookupRef);
  lua_pushlstring(L, name.data(), name.size());
  if (lua_pcall(L, 1, 1, top + 1) != 0 || !lua_isfunction(L, -1)) {
    lua_settop(L, top);
    m_lua->GetFunction(name, true);  // the bridge logs the miss
    return false;
  }
  try {
    for (const LuaCallArg& a : args) a.Push(L);
  } catch (const std::exception& e) {
    lua_settop(L, top);
    engine::Debug::LogError("LuaManager.CallLuaFunc( " + std::string(name) +
                            " ): cannot pass an argument: " + e.what());
    return true;
  }
  if (lua_pcall(L, static_cast<int>(args.size()), 0, top + 1) != 0) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string raised = text ? std::string(text, len) : std::string("?");
    lua_settop(L, top);
    if (error != nullptr) {
      *error = std::move(raised);
    } else {
      bridge::LogLuaError("LuaManager.CallLuaFunc( " + std::string(name) + " )", raised);
    }
    return true;
  }
  lua_settop(L, top);
  return true;
}

void LuaManager::Missed(std::string_view name, std::initializer_list<LuaCallArg> args) const {
  if (!OutLog) return;
  std::string line = "LuaManager.CallLuaFunc";
  if (args.size() > 0) {
    line += "<";
    bool first = true;
    for (const LuaCallArg& a : args) {
      if (!first) line += ", ";
      line += a.TypeName();
      first = false;
    }
    line += ">";
  }
  line += "( " + std::string(name) + " ) GetFunctionFaild.";
  engine::Debug::LogWarning(line);
}

void LuaManager::CallLuaFunc(std::string_view funName) {
  if (!CallNamed(funName, {})) Missed(funName, {});
}

std::optional<std::string> LuaManager::TryCallLuaFunc(std::string_view funName) {
  std::optional<std::string> error;
  if (!CallNamed(funName, {}, &error)) Missed(funName, {});
  return error;
}

void LuaManager::CallLuaFunc(std::string_view funcName, LuaCallArg t) {
  if (!CallNamed(funcName, {t})) Missed(funcName, {t});
}

void LuaManager::CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1) {
  if (!CallNamed(funName, {t0, t1})) Missed(funName, {t0, t1});
}

void LuaManager::CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1,
                             LuaCallArg t2) {
  if (!CallNamed(funName, {t0, t1, t2})) Missed(funName, {t0, t1, t2});
}

void LuaManager::CallLuaFunc(std::string_view funName, LuaCallArg t0, LuaCallArg t1, LuaCallArg t2,
                             LuaCallArg t3) {
  if (!CallNamed(funName, {t0, t1, t2, t3})) Missed(funName, {t0, t1, t2, t3});
}

std::string LuaManager::GetLuaStackTrace(lua_State* L) { return bridge::LuaState::StackTrace(L); }

// ---- shutting down ----

void LuaManager::Close() {
  if (m_lua && InLuaCall()) {
    // Called from a script (or from host code a script called): the running call finishes
    // first; the looper stops now.
    if (bridge::LuaLooperComponent* looper = m_loop.get()) looper->Destroy();
    m_loop = nullptr;
    if (!m_closePending) {
      m_closePending = true;
      if (!StartCoroutine(CloseAtEndOfFrame(engine::Handle<LuaManager>(this))))
        m_closePending = false;  // inactive: the state closes with the component
    }
    return;
  }
  CloseNow();
}

engine::Routine LuaManager::CloseAtEndOfFrame(engine::Handle<LuaManager> self) {
  co_await engine::WaitForEndOfFrame{};
  if (LuaManager* manager = self.get()) {
    manager->m_closePending = false;
    manager->Close();
  }
}

void LuaManager::CloseNow() {
  if (bridge::LuaLooperComponent* looper = m_loop.get()) looper->Destroy();
  m_loop = nullptr;
  if (m_lua) m_lua->Dispose();
  m_lua.reset();
  m_loader.reset();
}

void LuaManager::OnDestroy() {
  // The engine tears the component down; a state still running a call cannot be closed here, so
  // the looper stops and the state goes with the component's memory.
  if (bridge::LuaLooperComponent* looper = m_loop.get()) looper->Destroy();
  m_loop = nullptr;
  if (!InLuaCall()) CloseNow();
}

}  // namespace app
