#include "shell/run.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "common/fatal.h"
#include "common/thread_spawn.h"
#include "manifest/embedded_pages.h"
#include "manifest/manifest.h"
#include "shell/app_setup.h"
#include "shell/page_commands.h"

namespace shell {
namespace {

// The manifest is built off the main thread, whose default stack is smaller than the build wants.
toolkit::Config build_manifest_on_startup_thread(std::unique_ptr<const toolkit::PageFiles> files) {
  std::optional<toolkit::Config> config;
  common::JoinableThread thread =
      common::spawn_joinable([&] { config = manifest::build_manifest(std::move(files)); },
                             common::kStartupStackBytes, "unable to create thread with 8MiB stack");
  if (!thread.join() || !config) {
    common::write_fatal_message("failed to create the generated application manifest");
    std::exit(common::kFatalExitCode);
  }
  return std::move(*config);
}

}  // namespace

void run() {
  toolkit::Builder builder;
  builder.command_handler(route_page_command);
  builder.setup(setup_app);
  builder.add_menu_handler(handle_menu_event);

  toolkit::Config config = build_manifest_on_startup_thread(manifest::embedded_page_files());
  std::string error = builder.run(std::move(config));
  common::fatal("failed to run the application: " + error);
}

}  // namespace shell
