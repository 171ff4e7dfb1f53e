// The RPC library's settings, with their defaults. Plain values.
#pragma once

#include <cstdint>
#include <memory>

#include "rpc/error_recorder.h"

namespace rpc {

struct Config {
  static constexpr const char* Version = "2.0.4";

  struct TaskThreadPoolConfig {
    std::int32_t initThreadCount = 1;
    std::int32_t perfectThreadCount = 2;
    std::int32_t maxThreadCount = 4;
    std::int32_t maxQueueLengthLimitation = 0;  // 0: no limit
    std::int32_t tempLatencySeconds = 60;
  };

  TaskThreadPoolConfig taskThreadPoolConfig;
  std::int32_t globalConnectTimeoutSeconds = 5;
  std::int32_t globalQuestTimeoutSeconds = 5;
  std::int32_t maxPayloadSize = 0x400000;
  std::shared_ptr<ErrorRecorder> errorRecorder;
  bool dropAllUnexecutedTaskWhenExiting = false;
};

}  // namespace rpc
