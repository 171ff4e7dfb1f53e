#include "platform/age_gate_manager.h"

#include <cstdio>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/player_prefs.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "platform/age_signals_manager.h"
#include "platform/dar_manager.h"
#include "platform/google_cmp_manager.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "[AgeGate] ";
constexpr const char* kFallbackNotice =
    "Age verification timed out or unavailable. The app is running in unrestricted mode. If you "
    "need age restrictions, please restart the app or update your Play Store App/Device.";

AgeGateManager::Clock& TheClock() {
  static AgeGateManager::Clock clock;
  return clock;
}

std::chrono::system_clock::time_point Now() {
  return TheClock() ? TheClock()() : std::chrono::system_clock::now();
}

void Always(const std::string& message) { engine::Debug::Log(std::string(kPrefix) + message); }
void Warn(const std::string& message) { engine::Debug::LogWarning(std::string(kPrefix) + message); }

AgeSignalsResult Synthesised(std::int32_t status, std::string name) {
  AgeSignalsResult r;
  r.success = true;
  r.userStatus = status;
  r.userStatusName = std::move(name);
  r.isUserStatusNull = false;
  return r;
}

// Reads `count` decimal digits at `pos`.
bool Digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::string Fixed2(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

}  // namespace

std::string_view AppModeName(AppMode mode) {
  switch (mode) {
    case AppMode::Adult:
      return "Adult";
    case AppMode::Minor:
      return "Minor";
    case AppMode::Blocked:
      return "Blocked";
    case AppMode::Unknown:
      break;
  }
  return "Unknown";
}

std::optional<AppMode> ParseAppMode(std::string_view name) {
  for (AppMode m : {AppMode::Unknown, AppMode::Adult, AppMode::Minor, AppMode::Blocked})
    if (AppModeName(m) == name) return m;
  return std::nullopt;
}

// ---- The blocking screen ----

void AgeGateBlockedPanel::Start() {
  if (autoFindOnStart) AutoFindUIComponents();
}

void AgeGateBlockedPanel::AutoFindUIComponents() {
  if (!titleText)
    if (engine::Transform* t = transform()->Find("Text"))
      titleText = t->GetComponent<engine::Text>();
  if (!messageText)
    if (engine::Transform* t = transform()->Find("bottom/infor"))
      messageText = t->GetComponent<engine::Text>();
}

void AgeGateBlockedPanel::ShowBlockedPanel(const std::string& title, const std::string& message) {
  // The panel has not started before it is first shown: find its texts now, so the first showing
  // carries the texts asked for.
  if (autoFindOnStart) AutoFindUIComponents();
  if (engine::Text* t = titleText.get()) t->text = title;
  if (engine::Text* t = messageText.get()) t->text = message;
  gameObject()->SetActive(true);
  Always("Blocked panel shown: " + title);
  Always("Blocked panel message: " + message);
}

void AgeGateBlockedPanel::Hide() { gameObject()->SetActive(false); }

bool AgeGateBlockedPanel::IsShown() const { return gameObject()->activeSelf(); }

AgeGateBlockedPanel* AgeGateBlockedPanel::Create(std::string name) {
  using engine::GameObject;
  using engine::RectTransform;
  auto fill = [](GameObject* go, engine::Vector2 min, engine::Vector2 max) {
    auto* r = go->AddComponent<RectTransform>();
    r->anchorMin = min;
    r->anchorMax = max;
    r->sizeDelta = {0, 0};
    return r;
  };
  GameObject* root = GameObject::Create(std::move(name));
  root->SetActive(false);
  fill(root, {0, 0}, {1, 1});
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = 32767;  // above every panel
  canvas->overrideSorting = true;
  root->AddComponent<engine::Image>()->color = {16, 18, 24, 255};

  GameObject* title = GameObject::Create("Text", root->transform());
  fill(title, {0.1f, 0.6f}, {0.9f, 0.75f});
  auto* titleText = title->AddComponent<engine::Text>();
  titleText->fontSize = 32;
  titleText->color = {255, 255, 255, 255};

  GameObject* bottom = GameObject::Create("bottom", root->transform());
  fill(bottom, {0.1f, 0.2f}, {0.9f, 0.55f});
  GameObject* info = GameObject::Create("infor", bottom->transform());
  fill(info, {0, 0}, {1, 1});
  auto* infoText = info->AddComponent<engine::Text>();
  infoText->fontSize = 18;
  infoText->color = {220, 220, 220, 255};

  return root->AddComponent<AgeGateBlockedPanel>();
}

// ---- The gate ----

AgeGateManager* AgeGateManager::s_instance = nullptr;

AgeGateManager* AgeGateManager::Instance() {
  if (s_instance == nullptr)
    engine::Debug::LogError(
        "[AgeGate] AgeGateManager instance is null! Make sure it exists in the scene.");
  return s_instance;
}

void AgeGateManager::SetClockForTesting(Clock clock) { TheClock() = std::move(clock); }

void AgeGateManager::Awake() {
  if (s_instance != nullptr && s_instance != this) {
    Warn("Another AgeGateManager exists, destroying this one");
    engine::Object::Destroy(gameObject());
    return;
  }
  s_instance = this;
  engine::Object::DontDestroyOnLoad(gameObject());
}

void AgeGateManager::OnDestroy() {
  if (s_instance == this) s_instance = nullptr;
  m_onModeResolved = nullptr;
}

void AgeGateManager::Start() {
  if (s_instance != this) return;
  InitActiveGame();
  InitializeAgeGate();
}

void AgeGateManager::OnApplicationPause(bool paused) {
  if (!paused) OnAppResumed();
}

void AgeGateManager::InitActiveGame() {
  for (const auto& h : initSceneObjects)
    if (engine::GameObject* go = h.get()) go->SetActive(true);
}

void AgeGateManager::InitializeAgeGate() {
  Always("========== Age Gate Cold Start ==========");
  InitializeOnColdStart([this](AppMode mode) {
    Always("Age Gate resolved: " + std::string(AppModeName(mode)));
    StartGame(mode);
  });
}

void AgeGateManager::InitializeOnColdStart(ModeResolved onModeResolved) {
  HOST_ASSERT_MAIN_THREAD("AgeGateManager::InitializeOnColdStart");
  m_onModeResolved = std::move(onModeResolved);
  ClearInMemoryData();
  StartResolver();
}

void AgeGateManager::OnAppResumed() {
  HOST_ASSERT_MAIN_THREAD("AgeGateManager::OnAppResumed");
  if (m_isRequestInFlight) {
    LogDebug("Resume: a request is in flight, nothing to do");
    return;
  }
  if (IsAdultCacheExpired()) {
    LogDebug("Resume: the Adult decision has expired, asking again");
  } else if (m_isInFallbackMode) {
    LogDebug("Resume: the current mode is a fallback, asking again");
  } else {
    LogDebug("Keeping current mode: " + std::string(AppModeName(m_currentMode)) +
             " (no re-fetch needed)");
    return;
  }
  StartResolver();
}

engine::Coroutine* AgeGateManager::StartResolver(std::function<void()> onComplete) {
  return StartCoroutine(
      ResolveAgeSignalWithTimeout(engine::Handle<AgeGateManager>(this), std::move(onComplete)));
}

engine::Routine AgeGateManager::ResolveAgeSignalWithTimeout(engine::Handle<AgeGateManager> self,
                                                            std::function<void()> onComplete) {
  const std::uint64_t request = ++self->m_request;
  self->m_signalReceived = false;
  self->m_isRequestInFlight = true;
  self->RequestAndroidAgeSignals([self, request, onComplete](const AgeSignalsResult& result) {
    AgeGateManager* gate = self.get();
    if (gate == nullptr) return;  // the gate is gone: nobody to decide for
    if (gate->m_request == request) {
      gate->m_signalReceived = true;
      gate->m_isRequestInFlight = false;
    }
    gate->ProcessAgeSignalResult(result);
    if (onComplete) onComplete();
  });
  double elapsed = 0;
  while (elapsed < self->signalTimeout && !self->m_signalReceived) {
    elapsed += engine::Time::deltaTime();
    co_await engine::NextFrame{};
    // A newer request took over: it decides.
    if (self->m_request != request) co_return;
  }
  self->m_isRequestInFlight = false;
  if (self->m_signalReceived) co_return;
  self->OnTimeout();
  if (onComplete) onComplete();
}

void AgeGateManager::OnTimeout() {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(signalTimeout));
  // A stored Blocked decision is not given up because the service was slow: the lock holds, and
  // the next resume asks again.
  if (engine::PlayerPrefs::GetString(kModeKey) == AppModeName(AppMode::Blocked)) {
    Always("⏱️ Age Signal timeout (" + std::string(seconds) +
           "s) - keeping stored Blocked Mode");
    m_isAgeSignalResolved = true;
    m_isInFallbackMode = true;
    SetMode(AppMode::Blocked);
    Resolved(AppMode::Blocked);
    return;
  }
  Always("⏱️ Age Signal timeout (" + std::string(seconds) + "s) - Fallback to Adult Mode");
  FallbackToAdultMode("Timeout");
}

void AgeGateManager::RequestAndroidAgeSignals(AnswerHandler onResult) {
  if (AgeSignalsManager* bridge = AgeSignalsManager::InstanceOrNull()) {
    bridge->RequestAgeSignals(std::move(onResult), {}, -1);
    return;
  }
  Warn("AgeSignalsManager not found - treating as verified (Adult Mode)");
  onResult(Synthesised(0, "VERIFIED"));
}

void AgeGateManager::RequestiOSDAR(AnswerHandler onResult) {
  if (DARManager* bridge = DARManager::InstanceOrNull()) {
    bridge->RequestAgeVerification(std::move(onResult), {});
    return;
  }
  Warn("DARManager not found - treating as verified (Adult Mode)");
  onResult(Synthesised(1, "USER_STATUS_VERIFIED"));
}

namespace {
engine::Routine SimulateAfterDelay(AgeGateManager::AnswerHandler onResult) {
  co_await engine::WaitForSeconds{0.5};
  AgeSignalsResult r = Synthesised(0, "VERIFIED");
  r.errorMessage = "Editor mode simulation - Adult Mode";
  onResult(r);
}
}  // namespace

void AgeGateManager::SimulateAgeVerification(AnswerHandler onResult) {
  StartCoroutine(SimulateAfterDelay(std::move(onResult)));
}

void AgeGateManager::ProcessAgeSignalResult(const AgeSignalsResult& result) {
  m_lastResult = result;
  m_isAgeSignalResolved = true;
  m_isInFallbackMode = false;
  if (IsNonAffectedRegion(result)) {
    LogDebug("Non-affected region - Adult Mode");
    SetMode(AppMode::Adult);
    SaveModeToCache();
    Resolved(AppMode::Adult);
    return;
  }
  if (!result.success) {
    LogDebug("API failed: " + result.errorMessage + " (Code: " + std::to_string(result.errorCode) +
             ")");
    HandleAPIError(result);
    return;
  }
  AppMode mode = DetermineMode(result);
  SetMode(mode);
  SaveModeToCache();
  Resolved(mode);
}

bool AgeGateManager::IsNonAffectedRegion(const AgeSignalsResult& r) {
  if (!r.success)
    return r.errorCode == AgeSignalsManager::PLAY_STORE_NOT_FOUND ||
           r.errorCode == AgeSignalsManager::API_NOT_AVAILABLE;
  if (r.userStatus == AgeSignalsManager::USER_STATUS_VERIFIED) return true;
  return r.isUserStatusNull && !r.HasAgeData() && r.installId.empty();
}

AppMode AgeGateManager::DetermineMode(const AgeSignalsResult& r) {
  if (r.userStatus == 0) return AppMode::Adult;
  if (r.userStatus == 3) return AppMode::Blocked;
  if (r.isUserStatusNull) return AppMode::Adult;
  if (r.userStatus == 4 || r.userStatus == 2) return AppMode::Minor;
  if (r.userStatus == 1) {
    if (r.ageLower >= 18 && r.ageUpper >= 1) return AppMode::Adult;
    if (r.ageUpper != 0) return AppMode::Minor;
    return AppMode::Adult;
  }
  return AppMode::Adult;
}

void AgeGateManager::HandleAPIError(const AgeSignalsResult& result) {
  const std::string stored = engine::PlayerPrefs::GetString(kModeKey);
  LogDebug("Stored mode: " + (stored.empty() ? std::string("(none)") : stored));
  if (stored == AppModeName(AppMode::Blocked)) {
    SetMode(AppMode::Blocked);
    Resolved(AppMode::Blocked);
    return;
  }
  // A stored Adult counts only when it was decided from an answer: a fallback's Adult would
  // otherwise pass for a real decision and stop the re-checks.
  if (stored == AppModeName(AppMode::Adult) && engine::PlayerPrefs::GetInt(kFallbackKey) != 1 &&
      !IsAdultCacheExpired()) {
    SetMode(AppMode::Adult);
    Resolved(AppMode::Adult);
    return;
  }
  FallbackToAdultMode("API Error: " + result.errorMessage);
}

void AgeGateManager::FallbackToAdultMode(const std::string& reason) {
  LogDebug("Fallback to Adult Mode: " + reason);
  m_isAgeSignalResolved = true;
  m_isInFallbackMode = true;
  SetMode(AppMode::Adult);
  ShowFallbackNotification();
  SaveModeToCache();
  Resolved(AppMode::Adult);
}

void AgeGateManager::Resolved(AppMode mode) {
  if (m_onModeResolved) {
    // A copy: the callback may replace itself.
    ModeResolved callback = m_onModeResolved;
    callback(mode);
  }
}

void AgeGateManager::SetMode(AppMode mode) {
  const AppMode old = m_currentMode;
  m_currentMode = mode;
  LogDebug("Mode changed: " + std::string(AppModeName(old)) + " → " +
           std::string(AppModeName(mode)));
  if (old == AppMode::Adult && mode != AppMode::Adult) {
    GoogleCmpManager::DestroyCMP();
    if (mode == AppMode::Blocked) ShowBlockingScreen();
  } else if (mode == AppMode::Blocked) {
    ShowBlockingScreen();
  } else if (old == AppMode::Blocked) {
    if (AgeGateBlockedPanel* panel = blockedPanel.get()) panel->Hide();
  }
}

void AgeGateManager::SaveModeToCache() {
  engine::PlayerPrefs::SetString(kModeKey, AppModeName(m_currentMode));
  engine::PlayerPrefs::SetInt(kFallbackKey, m_isInFallbackMode ? 1 : 0);
  if (m_currentMode == AppMode::Adult)
    engine::PlayerPrefs::SetString(kAdultTimestampKey, FormatRoundTrip(Now()));
  engine::PlayerPrefs::Save();
  LogDebug("Mode cached: " + std::string(AppModeName(m_currentMode)) +
           " (Fallback: " + (m_isInFallbackMode ? "True" : "False") + ")");
}

bool AgeGateManager::IsAdultCacheExpired() {
  if (!engine::PlayerPrefs::HasKey(kAdultTimestampKey)) return false;
  const std::string stored = engine::PlayerPrefs::GetString(kAdultTimestampKey);
  std::optional<std::chrono::system_clock::time_point> at = ParseRoundTrip(stored);
  if (!at) {
    LogDebug("Adult timestamp unreadable: " + stored);
    return true;
  }
  const double hours = std::chrono::duration<double, std::ratio<3600>>(Now() - *at).count();
  LogDebug("Adult cache age: " + Fixed2(hours) + " hours");
  // A decision from the future (the clock was set back) cannot be aged: it counts as expired.
  return hours < 0 || hours >= adultCacheTTL;
}

void AgeGateManager::StartGame(AppMode mode) {
  switch (mode) {
    case AppMode::Adult:
    case AppMode::Minor:
      StartActiveGame();
      break;
    case AppMode::Blocked:
      Always("🔒 Game locked - Blocked Mode active");
      // Whatever an earlier decision started stops behind the lock.
      for (const auto& h : startSceneObjects)
        if (engine::GameObject* go = h.get(); go && go->activeSelf()) go->SetActive(false);
      ShowBlockingScreen();
      break;
    case AppMode::Unknown:
      break;
  }
}

void AgeGateManager::StartActiveGame() {
  for (const auto& h : startSceneObjects)
    if (engine::GameObject* go = h.get()) go->SetActive(true);
}

void AgeGateManager::ShowBlockingScreen() {
  AgeGateBlockedPanel* panel = blockedPanel.get();
  if (panel == nullptr) {
    Warn("Blocked panel is not set - cannot show the blocking screen");
    return;
  }
  panel->ShowBlockedPanel(panel->deniedTitle, panel->deniedMessage);
}

void AgeGateManager::ShowFallbackNotification() {
  LogDebug(std::string("Showing fallback notification: ") + kFallbackNotice);
}

void AgeGateManager::LogDebug(const std::string& message) {
  if (enableDebugLogs) Always(message);
}

std::string AgeGateManager::FormatRoundTrip(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  using Ticks = duration<std::int64_t, std::ratio<1, 10000000>>;  // 100 ns
  const Ticks ticks = floor<Ticks>(t.time_since_epoch());
  const sys_days day = floor<days>(sys_time<Ticks>(ticks));
  const year_month_day ymd{day};
  const Ticks inDay = ticks - duration_cast<Ticks>(day.time_since_epoch());
  const hh_mm_ss<Ticks> hms{inDay};
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%07lldZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<long>(hms.hours().count()),
                static_cast<long>(hms.minutes().count()), static_cast<long>(hms.seconds().count()),
                static_cast<long long>(hms.subseconds().count()));
  return out;
}

std::optional<std::chrono::system_clock::time_point> AgeGateManager::ParseRoundTrip(
    std::string_view s) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
      !Digits(s, 8, 2, d) || s[10] != 'T' || !Digits(s, 11, 2, h) || s[13] != ':' ||
      !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, sec))
    return std::nullopt;
  const year_month_day ymd{year(y), month(static_cast<unsigned>(mo)),
                           day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  std::size_t pos = 19;
  std::int64_t ticks = 0;  // 100 ns
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int count = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (++count > 7) return std::nullopt;
      ticks = ticks * 10 + (s[pos] - '0');
      ++pos;
    }
    if (count == 0) return std::nullopt;
    for (; count < 7; ++count) ticks *= 10;
  }
  minutes offset{0};
  if (pos < s.size()) {
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
      ++pos;
    } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
      int oh = 0, om = 0;
      if (!Digits(s, pos + 1, 2, oh) || !Digits(s, pos + 4, 2, om) || oh > 14 || om > 59)
        return std::nullopt;
      offset = hours(oh) + minutes(om);
      if (s[pos] == '-') offset = -offset;
      pos = s.size();
    } else {
      return std::nullopt;
    }
  }
  const sys_days dayStart{ymd};
  const auto local =
      dayStart + hours(h) + minutes(mi) + seconds(sec) +
      duration_cast<system_clock::duration>(duration<std::int64_t, std::ratio<1, 10000000>>(ticks));
  return time_point_cast<system_clock::duration>(local - offset);
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.AgeGateManager clock",
                                         engine::ResetLayer::Platform,
                                         [] { AgeGateManager::SetClockForTesting(nullptr); }};

}  // namespace
}  // namespace platform
