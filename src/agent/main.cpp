// sparvel-hook: the input-blocking agent. It ignores its arguments; SPARVEL_DIAG is its only
// switch.
#include "agent/fatal_end.h"
#include "agent/lifecycle.h"
#include "agent/os.h"
#include "common/diag_flag.h"
#include "common/fatal.h"
#include "common/line_reader.h"

int main() {
  agent::end_agent_on_terminate();
  return common::run_main([] {
    os::init_process();
    return agent::run_agent(common::diag_mode_from_env(), common::stdin_source());
  });
}
