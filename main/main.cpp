// pokerclient: the host program. See main/host_program.h and the README for its options.
#include <atomic>
#include <string_view>
#include <vector>

#include "main/host_program.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  static std::atomic<bool> stop{false};
  host_main::InstallStopSignals(&stop);
  return host_main::Run(args, &stop);
}
