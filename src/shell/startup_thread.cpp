#include "shell/startup_thread.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"

namespace shell {

toolkit::Config build_on_startup_thread(const std::function<toolkit::Config()>& build) {
  std::optional<toolkit::Config> config;
  common::JoinableThread thread = common::spawn_joinable(
      [&] { config = build(); }, common::kStartupStackBytes,
      "unable to create thread with 8MiB stack", common::ThreadName{kStartupThreadName});
  if (!thread.join() || !config) {
    common::write_fatal_message("failed to create the generated application manifest");
    // At once: no exit handler or static destructor runs over a start-up that went wrong.
    std::_Exit(common::kFatalExitCode);
  }
  return std::move(*config);
}

}  // namespace shell
