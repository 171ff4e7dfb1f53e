#include "phone/facebook_sdk.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

constexpr double kDefaultDelaySeconds = 0.1;

struct State {
  std::optional<FacebookOutcome> login;
  std::optional<std::string> userId;
  std::optional<std::string> name;
  std::optional<std::string> accessToken;
  std::optional<std::string> pictureUrl;
  std::optional<std::vector<std::pair<std::string, std::string>>> friends;
  std::optional<bool> failInit;
  std::optional<bool> failGraph;
  std::optional<double> delay;
  bool initialized = false;
  bool loggedIn = false;
  std::vector<std::string> calls;
};

State& TheState() {
  static State state;
  return state;
}

void Record(std::string call) { TheState().calls.push_back(std::move(call)); }

std::string Text(const std::optional<std::string>& set, const char* path,
                 const std::string& fallback) {
  if (set) return *set;
  return engine::Application::ProfileString(path, fallback);
}

bool Flag(const std::optional<bool>& set, const char* path) {
  return set ? *set : engine::Application::ProfileBool(path, false);
}

double Delay() {
  const State& s = TheState();
  return s.delay
             ? *s.delay
             : engine::Application::ProfileNumber("Facebook.DelaySeconds", kDefaultDelaySeconds);
}

std::string UserId() {
  return Text(TheState().userId, "Facebook.UserId",
              "fb." + engine::SystemInfo::deviceUniqueIdentifier());
}
std::string Name() { return Text(TheState().name, "Facebook.Name", "Player"); }
std::string AccessToken() {
  return Text(TheState().accessToken, "Facebook.AccessToken", "EAAT" + UserId() + "x9");
}
std::string PictureUrl() { return Text(TheState().pictureUrl, "Facebook.PictureUrl", ""); }

nlohmann::json Friends() {
  const State& s = TheState();
  nlohmann::json list = nlohmann::json::array();
  if (s.friends) {
    for (const auto& [name, id] : *s.friends) list.push_back({{"name", name}, {"id", id}});
    return list;
  }
  const nlohmann::json* v = engine::Application::ProfileSetting("Facebook.Friends");
  if (v != nullptr && v->is_array()) list = *v;
  return list;
}

FacebookOutcome LoginOutcome() {
  const State& s = TheState();
  if (s.login) return *s.login;
  const std::string name = engine::Application::ProfileString("Facebook.Login", "Success");
  return ParseFacebookOutcome(name).value_or(FacebookOutcome::Error);
}

void AnswerLogin(FacebookSdk::LoginDone done) {
  const FacebookOutcome outcome = LoginOutcome();
  if (outcome == FacebookOutcome::NoAnswer) return;
  std::optional<FacebookLoginResult> result;
  if (outcome != FacebookOutcome::NoResult) result.emplace();
  if (outcome == FacebookOutcome::Error) {
    result->error = "The login failed";
    result->rawResult = R"({"error":"The login failed"})";
  } else if (outcome == FacebookOutcome::Cancel) {
    result->cancelled = true;
    result->rawResult = R"({"cancelled":true})";
  } else if (outcome == FacebookOutcome::Success) {
    TheState().loggedIn = true;
    result->rawResult = nlohmann::json{{"access_token", AccessToken()},
                                       {"user_id", UserId()},
                                       {"key_hash", "stand-in-key-hash"}}
                            .dump();
  }
  PostLater(Delay(), [done = std::move(done), result = std::move(result)] {
    if (done) done(result ? &*result : nullptr);
  });
}

FacebookGraphResult GraphReply(const std::string& path) {
  FacebookGraphResult r;
  if (Flag(TheState().failGraph, "Facebook.GraphFails")) {
    r.error = "graph request failed";
    r.rawResult = R"({"error":"graph request failed"})";
    return r;
  }
  if (!TheState().loggedIn) {
    r.error = "no logged-in user";
    r.rawResult = R"({"error":"no logged-in user"})";
    return r;
  }
  if (path == "/me") {
    r.rawResult = nlohmann::json{{"name", Name()}, {"id", UserId()}}.dump();
  } else if (path.rfind("/me/picture", 0) == 0) {
    r.rawResult = nlohmann::json{{"data",
                                  {{"height", 512},
                                   {"width", 512},
                                   {"is_silhouette", PictureUrl().empty()},
                                   {"url", PictureUrl()}}}}
                      .dump();
  } else if (path == "/me/friends") {
    r.rawResult = nlohmann::json{{"data", Friends()}}.dump();
  } else {
    r.error = "unknown path " + path;
    r.rawResult = nlohmann::json{{"error", *r.error}}.dump();
  }
  return r;
}

}  // namespace

std::optional<FacebookOutcome> ParseFacebookOutcome(std::string_view name) {
  constexpr std::array<std::string_view, 5> kNames = {"Success", "Cancel", "Error", "NoResult",
                                                      "NoAnswer"};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<FacebookOutcome>(i);
  return std::nullopt;
}

void FacebookSdk::Init(InitDone done) {
  Record("Init");
  const bool fail = Flag(TheState().failInit, "Facebook.InitFails");
  PostLater(Delay(), [fail, done = std::move(done)] {
    TheState().initialized = !fail;
    if (done) done();
  });
}

bool FacebookSdk::IsInitialized() { return TheState().initialized; }

void FacebookSdk::ActivateApp() { Record("ActivateApp"); }

bool FacebookSdk::IsLoggedIn() { return TheState().loggedIn; }

namespace {
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}
}  // namespace

void FacebookSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                           LoginDone done) {
  Record("LogInWithReadPermissions " + Joined(permissions));
  AnswerLogin(std::move(done));
}

void FacebookSdk::LogInWithLimited(const std::vector<std::string>& permissions, bool tracking,
                                   const std::string& nonce, LoginDone done) {
  Record("LogInWithLimited " + Joined(permissions) + (tracking ? " tracking " : " ") + nonce);
  AnswerLogin(std::move(done));
}

void FacebookSdk::LogOut() {
  Record("LogOut");
  TheState().loggedIn = false;
}

std::optional<FacebookProfile> FacebookSdk::CurrentProfile() {
  if (!TheState().loggedIn) return std::nullopt;
  return FacebookProfile{Name(), UserId(), PictureUrl()};
}

void FacebookSdk::API(const std::string& path, GraphDone done) {
  Record("API " + path);
  PostLater(Delay(), [reply = GraphReply(path), done = std::move(done)] {
    if (done) done(&reply);
  });
}

void FacebookSdk::ShareLink(const std::string& url, const std::string& title,
                            const std::string& description, const std::string& photoUrl) {
  Record("ShareLink " + url + " " + title + " " + description + " " + photoUrl);
}

void FacebookSdk::FeedShare(const std::string& toId, const std::string& link,
                            const std::string& linkName, const std::string& linkCaption,
                            const std::string& linkDescription, const std::string& picture,
                            const std::string& mediaSource) {
  Record("FeedShare " + toId + " " + link + " " + linkName + " " + linkCaption + " " +
         linkDescription + " " + picture + " " + mediaSource);
}

void FacebookSdk::SetLogin(FacebookOutcome outcome) { TheState().login = outcome; }
void FacebookSdk::SetUser(std::string userId, std::string name, std::string accessToken) {
  State& s = TheState();
  s.userId = std::move(userId);
  s.name = std::move(name);
  s.accessToken = std::move(accessToken);
}
void FacebookSdk::SetPictureUrl(std::string url) { TheState().pictureUrl = std::move(url); }
void FacebookSdk::SetFriends(std::vector<std::pair<std::string, std::string>> nameAndId) {
  TheState().friends = std::move(nameAndId);
}
void FacebookSdk::FailInit(bool fail) { TheState().failInit = fail; }
void FacebookSdk::FailGraph(bool fail) { TheState().failGraph = fail; }
void FacebookSdk::SetLoggedIn(bool loggedIn) { TheState().loggedIn = loggedIn; }
void FacebookSdk::SetDelay(double seconds) { TheState().delay = seconds; }
const std::vector<std::string>& FacebookSdk::Calls() { return TheState().calls; }
void FacebookSdk::Reset() { TheState() = State(); }

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.FacebookSdk", engine::ResetLayer::StandIns,
                                         [] { FacebookSdk::Reset(); }};

}  // namespace
}  // namespace phone
