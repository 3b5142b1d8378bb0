// sparvel-hook: the input-blocking agent. It ignores its arguments; SPARVEL_DIAG and
// SPARVEL_PUT_BACK (set only by the bridge, for a start that only puts settings back) are its
// switches.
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
    if (common::put_back_mode_from_env()) return agent::run_put_back();
    return agent::run_agent(common::diag_mode_from_env(), common::stdin_source());
  });
}
