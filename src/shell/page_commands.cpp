#include "shell/page_commands.h"

#include <array>
#include <string_view>

#include "bridge/agent_control.h"
#include "bridge/command_order.h"
#include "common/diag_flag.h"
#include "shell/open_url.h"

namespace shell {
namespace {

// Both answer later: the bridge does their work on its own worker, in the order asked, so the
// window goes on while an agent starts, is awaited or stops. lock answers "ok" only once the
// agent holds the lock, from whichever thread hears of it.
void lock(toolkit::CommandRequest& request) {
  toolkit::LaterAnswer answer = request.answer_later();
  bridge::run_in_order([answer] {
    bridge::start_agent([answer](const bridge::StartOutcome& outcome) {
      if (outcome.ready) {
        answer.resolve("ok");
      } else {
        answer.reject(outcome.cause);
      }
    });
  });
}

void unlock(toolkit::CommandRequest& request) {
  toolkit::LaterAnswer answer = request.answer_later();
  bridge::run_in_order([answer] {
    bridge::stop_agent();
    answer.resolve(nullptr);
  });
}

void open_url(toolkit::CommandRequest& request) {
  auto args = request.args();
  auto url = args.string("url");
  if (!url) return request.reject(args.error());
  shell_open_url(*url);
  request.resolve(nullptr);
}

void set_menu_visible(toolkit::CommandRequest& request) {
  toolkit::Window window = request.window();
  auto args = request.args();
  auto visible = args.boolean("visible");
  if (!visible) return request.reject(args.error());
  window.set_menu_visible(*visible);
  request.resolve(nullptr);
}

void is_diag_mode(toolkit::CommandRequest& request) {
  request.resolve(common::diag_mode_from_env());
}

void open_accessibility_settings(toolkit::CommandRequest& request) {
  request.resolve(nullptr);
}

struct Command {
  std::string_view name;
  void (*run)(toolkit::CommandRequest&);
};

constexpr std::array<Command, 6> kCommands{{
    {"lock", lock},
    {"unlock", unlock},
    {"open_url", open_url},
    {"set_menu_visible", set_menu_visible},
    {"is_diag_mode", is_diag_mode},
    {"open_accessibility_settings", open_accessibility_settings},
}};

}  // namespace

bool route_page_command(toolkit::CommandRequest& request) {
  for (const Command& command : kCommands) {
    if (request.name() == command.name) {
      command.run(request);
      return true;
    }
  }
  return false;
}

void end_lock_of_ended_page(const toolkit::AppHandle&, const std::string&) {
  bridge::run_in_order([] { bridge::stop_agent(); });
}

}  // namespace shell
