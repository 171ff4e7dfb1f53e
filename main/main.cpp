// pokerclient: the host program. See main/host_program.h and the README for its options.
#include <malloc.h>

#include <atomic>
#include <string_view>
#include <vector>

#include "main/host_program.h"

int main(int argc, char** argv) {
  // Buffers of 128 KiB and more get pages of their own, given back when they are freed. Without a
  // fixed threshold the allocator raises it after each large free (the first-install unpack, the
  // screenshot), and later large buffers then stay in the heap for good.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Free memory at the top of a heap beyond 64 KiB goes back, with no pad kept for growth. With
  // the defaults a worker's heap (the first-install unpack's) keeps about 128 KiB resident after
  // the worker is gone, and malloc_trim does not give back the top of a thread's heap.
  mallopt(M_TOP_PAD, 0);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024);
  host_main::IgnoreBrokenPipe();  // before anything can write to the console
  host_main::ReleaseUnusedGnuTls();
  static std::atomic<bool> stop{false};
  host_main::InstallStopSignals(&stop);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return host_main::Run(args, &stop);
}
