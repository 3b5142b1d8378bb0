// One window of sparvel as far as locking goes: it locks through the bridge (sparvel-hook beside
// this program) and unlocks when told. It prints "agent <pid>" once the agent is started, then
// "ready" or "refused" when the lock is answered, and reads lines on standard input: "unlock"
// stops the agent and prints "unlocked". The end of its input ends it without an unlock.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "bridge/agent_control.h"

namespace {

std::mutex OUTPUT;

void say(const std::string& line) {
  std::lock_guard<std::mutex> hold(OUTPUT);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  bridge::start_agent(
      [](const bridge::StartOutcome& outcome) { say(outcome.ready ? "ready" : "refused"); });
  long pid = -1;
  {
    auto agent = bridge::AGENT->lock();
    if (agent->has_value()) pid = static_cast<long>((*agent)->process.get());
  }
  say("agent " + std::to_string(pid));
  for (std::string line; std::getline(std::cin, line);) {
    if (line != "unlock") continue;
    bridge::stop_agent();
    say("unlocked");
  }
  return 0;
}
