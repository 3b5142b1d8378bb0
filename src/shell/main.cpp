// sparvel: the window with the page, and the bridge that starts and stops the agent.
// Command-line arguments are ignored.
#include "common/fatal.h"
#include "shell/run.h"

int main() {
  return common::run_main([] {
    shell::run();
    return 0;
  });
}
