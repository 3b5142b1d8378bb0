// The bridge's command worker: the one thread that owns the agent's record and does all work on
// it (lock, unlock, the end of a page, what an agent's reader reports, the ready limit, the
// put-backs, the exit), one job at a time in the order asked: the window never waits for an
// agent, a lock never overtakes the unlock asked before it, and no two threads ever decide about
// one agent.
#pragma once

#include <chrono>
#include <functional>

namespace bridge {

// Queues job for the worker, which starts with the first job. A fatal error in a job ends only
// that job (its message goes to standard error); the worker goes on with the next one.
void run_in_order(std::function<void()> job);

// Queues job once delay has passed, behind every job queued before that moment.
void run_in_order_after(std::chrono::milliseconds delay, std::function<void()> job);

// Queues job and waits until it has run; a fatal error in it leaves here as it left the job. Run
// at once when called on the worker itself. Never from the window's thread: the job may wait for
// an agent.
void run_in_order_and_wait(const std::function<void()>& job);

// Waits at most limit until job has run: answers false when it had not by then (it still runs
// later). For the exit step, which must end.
bool run_in_order_and_wait_for(std::function<void()> job, std::chrono::milliseconds limit);

bool on_command_worker();

}  // namespace bridge
