// The backend's start and end: GTK initialisation, window creation when the loop is ready, the
// setup step, the exit steps and the process exit code.
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "toolkit/build_kind.h"
#include "toolkit/gtk/state.h"
#include "toolkit/ipc_message.h"

namespace toolkit {
namespace gtk {
namespace {

constexpr int kFailureExitCode = 101;

void fail_start(App::State& state, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  state.exit_code = kFailureExitCode;
  state.start_failed = true;
  gtk_main_quit();
}

void start(App::State& state) {
  if (auto error = create_web_context(state)) return fail_start(state, *error);
  for (const auto& window : state.config.windows) {
    if (auto error = create_window(state, window)) {
      return fail_start(state, "failed to create window \"" + window.label + "\": " + *error);
    }
  }
  if (!state.setup) return;
  App app(std::shared_ptr<App::State>(std::shared_ptr<App::State>(), &state));
  if (auto error = state.setup(app)) fail_start(state, "failed to run the setup step: " + *error);
}

gboolean on_ready(gpointer data) {
  auto& state = *static_cast<App::State*>(data);
  try {
    start(state);
  } catch (const std::exception& error) {
    fail_start(state, error.what());
  }
  return G_SOURCE_REMOVE;
}

struct PendingEvent {
  std::weak_ptr<App::State> state;
  std::string event, payload_json;
};

gboolean on_event(gpointer data) {
  auto& pending = *static_cast<PendingEvent*>(data);
  try {
    if (auto state = pending.state.lock())
      deliver_event(*state, pending.event, pending.payload_json);
  } catch (const std::exception& error) {
    die(error.what());
  }
  return G_SOURCE_REMOVE;
}

EventSink event_sink_for(const std::shared_ptr<App::State>& state) {
  std::weak_ptr<App::State> weak = state;
  return [weak](const std::string& event, const std::string& payload_json) {
    auto pending = std::make_unique<PendingEvent>(PendingEvent{weak, event, payload_json});
    g_idle_add_full(G_PRIORITY_DEFAULT, on_event, pending.release(),
                    [](gpointer data) { delete static_cast<PendingEvent*>(data); });
  };
}

// SIGTERM and SIGINT end the program as closing its window does: the loop ends, then the exit
// steps run. The exit code tells which signal it was, as a shell reports a program it ended.
template <int Signal>
gboolean on_end_signal(gpointer data) {
  auto& state = *static_cast<App::State*>(data);
  state.exit_code = 128 + Signal;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void destroy_windows(App::State& state) {
  for (const auto& window : state.windows) {
    if (window->window) gtk_widget_destroy(GTK_WIDGET(window->window));
  }
}

void run_exit_steps(const std::vector<ExitStep>& steps) {
  try {
    for (const auto& step : steps) step();
  } catch (const std::exception& error) {
    die(error.what());
  }
}

}  // namespace

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  _exit(kFailureExitCode);
}

}  // namespace gtk

std::string Builder::run(Config config) {
  bool automation = gtk::take_automation_request();
  if (!gtk_init_check(nullptr, nullptr)) return "GTK could not be initialised (no display?)";
  auto state = std::make_shared<App::State>();
  state->config = std::move(config);
  state->origins = LocalOrigins(kBuildKind.development ? state->config.dev_url : std::nullopt);
  state->command_handler = std::move(command_handler_);
  state->setup = std::move(setup_);
  state->menu_handlers = std::move(menu_handlers_);
  state->page_ended_handlers = std::move(page_ended_handlers_);
  state->request_key = make_request_key();
  state->automation = automation;
  state->handle.emplace(gtk::event_sink_for(state));
  g_idle_add(gtk::on_ready, state.get());
  const guint on_term = g_unix_signal_add(SIGTERM, gtk::on_end_signal<SIGTERM>, state.get());
  const guint on_int = g_unix_signal_add(SIGINT, gtk::on_end_signal<SIGINT>, state.get());
  gtk_main();
  // From here a signal ends the program at once again, exit steps or not.
  for (const guint source : {on_term, on_int}) {
    if (GSource* left = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(left);
  }
  gtk::destroy_windows(*state);
  int code = state->exit_code;
  bool failed = state->start_failed;
  state.reset();
  if (!failed) gtk::run_exit_steps(exit_steps_);
  std::fflush(nullptr);
  // Other threads of the program may still run: end without running static destructors.
  _exit(code);
}

}  // namespace toolkit
