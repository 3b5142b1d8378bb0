#include "rel_support.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "bridge/process.h"
#include "bridge/process_wide.h"
#include "simdesk/client.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/store.h"

namespace rel {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

Desk::Desk() {
  std::random_device random;
  root_ = fs::temp_directory_path() / ("sparvel-rel-" + std::to_string(random()));
  dir_ = root_ / "desk";
  simdesk::ensure_desk_dir(dir_);
  simdesk::save_state(dir_, simdesk::default_state());
  simdesk::clear_logs(dir_);
  clean_ = simdesk::load_state(dir_);
  set_env("SPARVEL_SIMDESK", dir_.string());
}

Desk::~Desk() {
  unset_env("SPARVEL_SIMDESK");
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

simdesk::DeskState Desk::state() const {
  return simdesk::load_state(dir_);
}

std::string Desk::describe() const {
  return nlohmann::json(state()).dump();
}

bool Desk::restored() const {
  simdesk::DeskState now = state();
  if ((now.execution_state & 0x3) != 0) return false;
  now.execution_state = clean_.execution_state;
  return now == clean_;
}

bool Desk::power_actions_zero() const {
  simdesk::DeskState now = state();
  for (const simdesk::Scheme& scheme : now.schemes) {
    if (!now.active_scheme || scheme.guid != *now.active_scheme) continue;
    for (const auto& [name, value] : scheme.settings) {
      if (value.ac != 0 || value.dc != 0) return false;
    }
    return true;
  }
  return false;
}

bool Desk::hooks_listening() const {
  auto status = simdesk::query_status(dir_, 2s);
  return status && !status->value("keyboard_hook", nlohmann::json()).is_null() &&
         !status->value("mouse_hook", nlohmann::json()).is_null();
}

bool Desk::wait_hooks() const {
  return simdesk::wait_hooks(dir_, kPatience);
}

std::optional<simdesk::Reply> Desk::key(std::uint32_t vk, bool down) const {
  simdesk::InputEvent event{.device = simdesk::Device::key,
                            .action = down ? simdesk::Action::down : simdesk::Action::up,
                            .vk = vk};
  return simdesk::send_event(dir_, event).reply;
}

std::vector<std::string> Desk::delivered() const {
  return simdesk::read_delivered(dir_);
}

std::optional<simdesk::Outcome> outcome(const std::optional<simdesk::Reply>& reply) {
  if (!reply) return std::nullopt;
  return reply->outcome;
}

toolkit::AppHandle PageSink::handle() {
  return toolkit::AppHandle(
      [this](const std::string& event, const std::string& payload) { record(event, payload); });
}

void PageSink::record(const std::string& event, const std::string& payload) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (event == bridge::kHookKeyEvent) released_.wait(lock, [this] { return !held_; });
  events_.emplace_back(event, payload);
}

std::vector<bridge::KeyPair> PageSink::keys() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<bridge::KeyPair> pairs;
  for (const auto& [event, payload] : events_) {
    if (event != bridge::kHookKeyEvent) continue;
    auto value = nlohmann::json::parse(payload);
    pairs.push_back({value["vk"].get<std::uint32_t>(), value["down"].get<bool>()});
  }
  return pairs;
}

std::size_t PageSink::count(const std::string& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& entry : events_) n += entry.first == event ? 1 : 0;
  return n;
}

void PageSink::hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void PageSink::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

PageSink& page() {
  // Detached bridge threads emit into it until the process ends: it is never destroyed.
  static bridge::Immortal<PageSink> sink;
  static const bool started = (bridge::start_hook_key_forwarding(sink->handle()), true);
  EXPECT_TRUE(started);
  return *sink;
}

bridge::StartOutcome lock(const std::function<bridge::NativePath()>& locate) {
  auto told = std::make_shared<std::promise<bridge::StartOutcome>>();
  std::future<bridge::StartOutcome> outcome = told->get_future();
  bridge::start_agent_with(locate, [told](const bridge::StartOutcome& o) { told->set_value(o); });
  if (outcome.wait_for(kPatience) != std::future_status::ready) return {false, "(no outcome)"};
  return outcome.get();
}

fs::path sibling_program(const std::string& name) {
  return fs::path(bridge::own_executable_path()).parent_path() / name;
}

namespace {

std::size_t entries(const char* dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

std::size_t child_processes() {
  const pid_t self = ::getpid();
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // One line. Read through the stream, a process that exits meanwhile fails the read (ESRCH)
    // instead of throwing, as reading the buffer directly would.
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (comm) state ppid ...: the command name may hold blanks, so read after its ")".
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    n += parent == self ? 1 : 0;
  }
  return n;
}

}  // namespace

Holdings holdings() {
  return Holdings{entries("/proc/self/fd"), entries("/proc/self/task"), child_processes()};
}

std::string describe(const Holdings& h) {
  return "fds " + std::to_string(h.fds) + ", threads " + std::to_string(h.threads) + ", children " +
         std::to_string(h.children);
}

std::size_t rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  bool exited = eventually(
      [&] {
        pid_t result = ::waitpid(pid, &status, WNOHANG);
        return result == pid;
      },
      limit);
  if (!exited) return std::nullopt;
  return status;
}

void set_env(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

void unset_env(const char* name) {
  ::unsetenv(name);
}

}  // namespace rel
