// pokerclient: the host program. See main/host_program.h and the README for its options.
#include <atomic>
#include <string_view>
#include <vector>

#include "main/host_program.h"

int main(int argc, char** argv) {
  host_main::IgnoreBrokenPipe();  // before anything can write to the console
  static std::atomic<bool> stop{false};
  host_main::InstallStopSignals(&stop);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return host_main::Run(args, &stop);
}
