// The foundation's seams: the log manager's outputs, the upload client and the file writer.
#include <memory>

#include "foundation/async_file_log_sink.h"
#include "foundation/log_client.h"
#include "foundation/log_manager.h"
#include "startup/composers.h"

namespace app {

void ComposeFoundation() {
  // The log manager's outputs; only its full set-up (ManualInit, not run by the start-up) makes
  // them.
  foundation::LogManager::outputFactories.Fill(
      {[](bool isNoThread,
          const foundation::LogClientOptions& o) -> std::unique_ptr<foundation::ILogClient> {
         if (isNoThread) return std::make_unique<foundation::LogClient_NoThread>();
         return std::make_unique<foundation::LogClient>(o.concurrency, o.timeout, o.interval,
                                                        o.cacheInterval, o.cacheLimit,
                                                        o.eventQueueLimit);
       },
       []() -> std::unique_ptr<foundation::ILogFileSink> {
         return std::make_unique<foundation::AsyncFileLogSink>();
       }});
}

}  // namespace app
