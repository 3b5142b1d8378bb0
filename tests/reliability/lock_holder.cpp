// A main program that locks and then waits to be killed: it starts the agent through the bridge
// (sparvel-hook beside this program), optionally waits until the agent holds its hooks on the
// stand-in desktop ("ready"), prints the agent's process id and sleeps.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bridge/agent_control.h"
#include "simdesk/client.h"
#include "simdesk/paths.h"

int main(int argc, char** argv) {
  bridge::start_agent();
  if (argc > 1 && std::string(argv[1]) == "ready") {
    if (!simdesk::wait_hooks(simdesk::desk_dir(), std::chrono::seconds(30))) return 3;
  }
  std::intptr_t pid = -1;
  {
    auto agent = bridge::AGENT->lock();
    if (agent->has_value()) pid = (*agent)->process.get();
  }
  std::printf("%ld\n", static_cast<long>(pid));
  std::fflush(stdout);
  for (;;) ::pause();
}
