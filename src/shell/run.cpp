#include "shell/run.h"

#include <memory>
#include <string>
#include <utility>

#include "bridge/agent_control.h"
#include "common/fatal.h"
#include "manifest/embedded_pages.h"
#include "manifest/manifest.h"
#include "shell/app_setup.h"
#include "shell/page_commands.h"
#include "shell/startup_thread.h"

namespace shell {

void run() {
  toolkit::Builder builder;
  builder.command_handler(route_page_command);
  builder.setup(setup_app);
  builder.add_menu_handler(handle_menu_event);
  builder.on_page_ended(end_lock_of_ended_page);
  // The window is gone: a lock still held ends, by force if its agent does not end by itself.
  builder.on_exit(bridge::stop_agents_at_exit);
  // What an agent left changed when this program last ended without its exit step (a power cut,
  // both processes killed) goes back now, on the bridge's worker: the window shows meanwhile, and
  // a lock asked before it is done waits for it.
  bridge::put_back_settings_in_order();

  // The manifest is built off the main thread, whose default stack is smaller than the build wants.
  std::unique_ptr<const toolkit::PageFiles> files = manifest::embedded_page_files();
  toolkit::Config config =
      build_on_startup_thread([&] { return manifest::build_manifest(std::move(files)); });
  std::string error = builder.run(std::move(config));
  common::fatal("failed to run the application: " + error);
}

}  // namespace shell
