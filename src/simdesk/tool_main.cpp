// sparvel-simdesk: sets up and prints the stand-in desktop, sends it input, reads its logs.
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "simdesk/client.h"
#include "simdesk/logs.h"
#include "simdesk/paths.h"
#include "simdesk/store.h"
#include "simdesk/tool.h"

namespace simdesk::tool {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kTimedOut = 3;

std::chrono::milliseconds seconds_arg(const Words& words, std::size_t index) {
  if (words.size() <= index) return std::chrono::seconds(10);
  try {
    return std::chrono::milliseconds(static_cast<long long>(std::stod(words[index]) * 1000));
  } catch (const std::exception&) {
    throw UsageError("not a number of seconds: " + words[index]);
  }
}

std::size_t count_arg(const std::string& word) {
  try {
    return std::stoul(word);
  } catch (const std::exception&) {
    throw UsageError("not a count: " + word);
  }
}

int send_one(const std::filesystem::path& dir, const Words& words) {
  std::string error;
  auto event = parse_event(words, error);
  if (!event) throw UsageError(error);
  SendResult result = send_event(dir, *event);
  if (!result.reply) {
    std::cerr << "sparvel-simdesk: " << result.error << "\n";
    return kFailed;
  }
  std::cout << reply_text(*result.reply) << std::endl;
  return 0;
}

int send_stdin(const std::filesystem::path& dir) {
  for (std::string line; std::getline(std::cin, line);) {
    Words words = split_words(line);
    if (words.empty()) continue;
    if (int code = send_one(dir, words); code != 0) return code;
  }
  return 0;
}

int print_calls(const std::filesystem::path& dir, const Words& words) {
  bool names = !words.empty() && words[0] == "--names";
  for (const auto& call : read_calls(dir)) {
    std::cout << (names ? call.value("call", "") : call.dump()) << "\n";
  }
  return 0;
}

// The commands that read the logs or wait; nothing when name is none of them.
std::optional<int> run_log_command(const std::filesystem::path& dir, const std::string& name,
                                   const Words& args) {
  if (name == "delivered") {
    for (const std::string& line : read_delivered(dir)) std::cout << line << "\n";
    return 0;
  }
  if (name == "calls") return print_calls(dir, args);
  if (name == "clear-logs") {
    clear_logs(dir);
    return 0;
  }
  if (name == "wait-hooks") return wait_hooks(dir, seconds_arg(args, 0)) ? 0 : kTimedOut;
  if (name == "wait-delivered") {
    if (args.empty()) throw UsageError("wait-delivered <count> [seconds]");
    return wait_delivered(dir, count_arg(args[0]), seconds_arg(args, 1)) ? 0 : kTimedOut;
  }
  return std::nullopt;
}

int run_command(const std::filesystem::path& dir, const std::string& name, const Words& args) {
  if (name == "help" || name == "--help" || name == "-h") {
    std::cout << kHelpText;
    return 0;
  }
  if (name == "dir") {
    std::cout << dir.string() << "\n";
    return 0;
  }
  if (name == "init") {
    save_state(dir, default_state());
    clear_logs(dir);
    return 0;
  }
  if (name == "show") return run_show(dir, args);
  if (name == "set") return run_set(dir, args);
  if (name == "key" || name == "mouse" || name == "session") {
    Words words{name};
    words.insert(words.end(), args.begin(), args.end());
    return send_one(dir, words);
  }
  if (name == "send") return send_stdin(dir);
  if (auto code = run_log_command(dir, name, args)) return *code;
  if (name == "status") {
    auto status = query_status(dir);
    std::cout << (status ? status->dump(2) : "no agent is listening") << "\n";
    return status ? 0 : kFailed;
  }
  throw UsageError("unknown command: " + name + " (see sparvel-simdesk help)");
}

}  // namespace
}  // namespace simdesk::tool

int main(int argc, char** argv) {
  using namespace simdesk::tool;
  Words words(argv + 1, argv + argc);
  if (words.empty()) {
    std::cout << kHelpText;
    return kUsage;
  }
  try {
    return run_command(simdesk::desk_dir(), words[0], Words(words.begin() + 1, words.end()));
  } catch (const UsageError& e) {
    std::cerr << "sparvel-simdesk: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    std::cerr << "sparvel-simdesk: " << e.what() << "\n";
    return kFailed;
  }
}
