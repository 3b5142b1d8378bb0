// Whatever ends a lock, its settings come back: sparvel asked to end by a signal ends through its
// exit step, and after a power cut (sparvel and its agent both killed) the next sparvel puts every
// journalled setting back as it starts, with no lock asked and no hook installed.
import assert from 'node:assert/strict';
import { scenario } from './lib/scenario.mjs';
import { isAlive } from './lib/processes.mjs';
import { eventually, waitFor } from './lib/wait.mjs';
import { assertLocked, assertPutBack, assertSettingsRestored } from './lib/desk_state.mjs';
import { driverLog, lockFromStart, screenOf } from './lib/checks.mjs';


const calls = async (desktop) => (await desktop.desk('calls')).split('\n').filter(Boolean)
  .map((line) => JSON.parse(line));

for (const signal of ['SIGTERM', 'SIGINT']) {
  scenario(`${signal} to sparvel during a lock ends it through its exit step with every setting back`,
    async ({ desktop, launch }) => {
    const before = await desktop.deskState();
    const app = await launch();
    const agent = await lockFromStart(app, desktop, before);
    process.kill(app.pid, signal);
    await waitFor('sparvel to exit', () => app.exitCode() !== null, { timeoutMs: 60000 });
    assert.equal(app.exitCode(), signal === 'SIGTERM' ? 143 : 130);
    assert.equal(isAlive(agent.pid), false, 'the agent is gone');
    assert.equal((await desktop.desk('key', '66', 'down')).trim(), 'passed (no hook)');
    assertSettingsRestored(await desktop.deskState(), before);
    assert.ok(!driverLog(desktop).includes('sparvel: the agent'), 'the agent ended cleanly');
  });
}

scenario('after a power cut during a lock, the next sparvel puts every setting back as it starts',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const first = await launch();
  const agent = await lockFromStart(first, desktop, before);
  // Both at once: held first, so that neither sees the other go (the agent restores by itself
  // once its input ends, and sparvel puts back after an agent it sees killed).
  for (const signal of ['SIGSTOP', 'SIGKILL']) {
    process.kill(agent.pid, signal);
    process.kill(first.pid, signal);
  }
  await waitFor('both to be gone', () => !isAlive(agent.pid) && !first.running());
  assertLocked(await desktop.deskState(), before);
  const callsBefore = (await calls(desktop)).length;

  const next = await launch();
  await eventually(async () => assertPutBack(await desktop.deskState(), before),
    { timeoutMs: 10000 });
  assert.equal(await screenOf(next), 'idle', 'no lock was asked');
  const since = (await calls(desktop)).slice(callsBefore).map((call) => call.call);
  assert.ok(since.includes('read_settings_journal'), 'the start read the journal');
  for (const name of since) {
    assert.ok(!/hook|^clip_cursor$|window|hotkey|execution_state|write_settings_journal/.test(name),
      `the put-back only puts back: ${name}`);
  }
});
