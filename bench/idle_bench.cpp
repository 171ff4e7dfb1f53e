// The idle lobby's CPU use: the host (pokerclient) beside a reference of our own, the plain client
// tools/devserver/idle_client (a 30 Hz sleep loop, the TCP login and a ping every 5 seconds). Each
// runs against the local server (devserver); once it is in the lobby (for the host: once the
// lobby's opening is over) and a few seconds have let it settle, the CPU time of all its threads
// is read over the next 15 seconds (/proc/<pid>/task/*/schedstat, nanoseconds). The reported time
// is that CPU time; "cpu_percent" is it as a share of one core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kSettle = 3s;
constexpr auto kMeasured = 15s;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process whose output goes to a file; ended (TERM, then waited for) when it goes.
class Child {
 public:
  Child(std::vector<std::string> args, const fs::path& output) : m_output(output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return m_pid; }
  std::string Output() const { return ReadAll(m_output); }
  // Waits (up to `limit`) for the text in the output; false when it did not come.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = 60s) const {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(5ms)) {
      if (Output().find(text) != std::string::npos) return true;
      if (m_pid <= 0 || waitpid(m_pid, nullptr, WNOHANG) != 0) return false;
    }
    return false;
  }

 private:
  pid_t m_pid = -1;
  fs::path m_output;
};

// The CPU time of every thread of the process so far, in nanoseconds.
std::uint64_t CpuNanoseconds(pid_t pid) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    std::uint64_t onCpu = 0;
    if (in >> onCpu) total += onCpu;
  }
  return total;
}

int FreePort() {
  for (int port = 20000 + static_cast<int>(getpid() % 20000);; ++port) {
    std::string probe = "/proc/net/tcp";
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    if (ReadAll(probe).find(hex) == std::string::npos) return port;
  }
}

struct Work {
  fs::path dir;
  Work() {
    dir = fs::temp_directory_path() / ("idle_bench." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Work() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Runs the client `args` (a function of the game server's port and the start-up contract's
// HTTPS address) until it prints `lobby`, lets it settle, and measures it.
template <class MakeArgs>
void MeasureIdle(benchmark::State& state, MakeArgs makeArgs, const std::string& lobby) {
  for (auto _ : state) {
    Work work;
    const int port = FreePort();
    Child server({IDLE_BENCH_DEVSERVER, "--port", std::to_string(port), "--https-port", "0"},
                 work.dir / "server.txt");
    if (!server.WaitFor("HTTPS on")) {
      state.SkipWithError("the local server did not start");
      return;
    }
    std::string out = server.Output();
    std::string https = out.substr(out.find("https:"));
    https = https.substr(0, https.find_first_of(" \n"));
    Child client(makeArgs(work.dir, port, https), work.dir / "client.txt");
    if (!client.WaitFor(lobby)) {
      state.SkipWithError(("the client did not reach the lobby:\n" + client.Output()).c_str());
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const std::uint64_t before = CpuNanoseconds(client.pid());
    std::this_thread::sleep_for(kMeasured);
    const std::uint64_t cpu = CpuNanoseconds(client.pid()) - before;
    const double seconds = static_cast<double>(cpu) / 1e9;
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] =
        100 * seconds / std::chrono::duration<double>(kMeasured).count();
  }
}

void BM_IdleLobby_Host(benchmark::State& state) {
  const double runFor = std::chrono::duration<double>(kSettle + kMeasured).count() + 30;
  MeasureIdle(
      state,
      [runFor](const fs::path& dir, int /*port*/, const std::string& https) {
        std::ofstream(dir / "p.json")
            << R"({"AppConst": {"GlobalHttpAddr": ")" << https
            << R"(/api/get-server-addr"}, "Network": {"CaFile": ")" << IDLE_BENCH_CERT
            << R"("}, "SystemInfo": {"deviceUniqueIdentifier": "idle-bench"}})";
        return std::vector<std::string>{IDLE_BENCH_POKERCLIENT,
                                        "--data",
                                        (dir / "data").string(),
                                        "--app",
                                        fs::path(IDLE_BENCH_CONTENT).parent_path().string(),
                                        "--profile",
                                        (dir / "p.json").string(),
                                        "--seconds",
                                        std::to_string(runFor)};
      },
      // The lobby's opening (its scene, the list's drag and the screen's picture) ends with the
      // picture's line; the idle lobby is what follows.
      "screenshot a picture");
}
BENCHMARK(BM_IdleLobby_Host)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_IdleLobby_Reference(benchmark::State& state) {
  const double runFor = std::chrono::duration<double>(kSettle + kMeasured).count() + 30;
  MeasureIdle(
      state,
      [runFor](const fs::path&, int port, const std::string&) {
        return std::vector<std::string>{IDLE_BENCH_CLIENT, "--port", std::to_string(port),
                                        "--seconds", std::to_string(runFor)};
      },
      "idle_client: in the lobby");
}
BENCHMARK(BM_IdleLobby_Reference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
