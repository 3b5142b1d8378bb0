// The backend's start and end: GTK initialisation, window creation when the loop is ready, the
// setup step, and the process exit code.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>

#include "toolkit/gtk/state.h"
#include "toolkit/ipc_message.h"

namespace toolkit {
namespace gtk {
namespace {

constexpr int kFailureExitCode = 101;

// A WebKitWebDriver session starts the program with "--automation" among the browser arguments it
// is given; WEBKIT_INSPECTOR_SERVER naming an inspector endpoint counts as a request too.
bool automation_requested() {
  const char* endpoint = std::getenv("WEBKIT_INSPECTOR_SERVER");
  if (endpoint && *endpoint) return true;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (all.compare(start, end - start, "--automation") == 0) return true;
    start = end + 1;
  }
  return false;
}

void fail_start(App::State& state, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  state.exit_code = kFailureExitCode;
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

void destroy_windows(App::State& state) {
  for (const auto& window : state.windows) {
    if (window->window) gtk_widget_destroy(GTK_WIDGET(window->window));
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
  if (!gtk_init_check(nullptr, nullptr)) return "GTK could not be initialised (no display?)";
  auto state = std::make_shared<App::State>();
  state->config = std::move(config);
  state->command_handler = std::move(command_handler_);
  state->setup = std::move(setup_);
  state->menu_handlers = std::move(menu_handlers_);
  state->request_key = make_request_key();
  state->automation = gtk::automation_requested();
  state->handle.emplace(gtk::event_sink_for(state));
  g_idle_add(gtk::on_ready, state.get());
  gtk_main();
  gtk::destroy_windows(*state);
  int code = state->exit_code;
  state.reset();
  std::fflush(nullptr);
  // Other threads of the program may still run: end without running static destructors.
  _exit(code);
}

}  // namespace toolkit
