// A lock shows only while an agent blocks input: with no agent to start the page stays idle in
// its window, and an agent that is killed during a lock takes the locked screen with it.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync } from 'node:fs';
import { basename, join } from 'node:path';
import { scenario, press } from './lib/scenario.mjs';
import { isAlive } from './lib/processes.mjs';
import { eventually, throughout, waitFor } from './lib/wait.mjs';
import {
  assertLocked, assertRestored, assertSettingsRestored, assertUntouched,
} from './lib/desk_state.mjs';
import { paths } from './lib/paths.mjs';
import {
  assertCentred, assertUnlocked, assertWindowed, closeHelp, driverLog, enterLock, lockFromStart,
  screenOf,
} from './lib/checks.mjs';

// A copy of the driven sparvel in a folder of its own, where no agent lies beside it.
function sparvelAlone(desktop) {
  const folder = join(desktop.dirs.root, 'no-agent');
  mkdirSync(folder, { recursive: true });
  const program = join(folder, basename(paths.driven));
  copyFileSync(paths.driven, program);
  chmodSync(program, 0o755);
  return program;
}

scenario('with no agent beside sparvel, Enter leaves the page idle and the window as it was',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch({ program: sparvelAlone(desktop) });
  await closeHelp(app);
  await assertWindowed(app);
  const geometry = await app.geometry();

  await app.click('.start-panel .cta-button');
  await waitFor('the refusal on standard error', () =>
    driverLog(desktop).includes('sparvel: lock failed: the agent could not be started'));
  await eventually(async () => {
    assert.equal(await screenOf(app), 'idle');
    await assertWindowed(app);
    assert.deepEqual(await app.geometry(), geometry, 'the window is back where it was');
  });
  await throughout(1000, async () => {
    assert.equal(await screenOf(app), 'idle', 'the locked screen never shows');
    assert.equal(app.agents().length, 0, 'no agent runs');
  });
  assertUntouched(await desktop.deskState(), before);
});

scenario('an agent killed during a lock brings the page back to idle; the next lock restores all',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const killed = await lockFromStart(app, desktop, before);
  process.kill(killed.pid, 'SIGKILL');

  // Nobody touches the window: the page leaves the lock by itself.
  await eventually(() => assertUnlocked(app));
  await eventually(() => assertCentred(app));
  assert.equal(isAlive(killed.pid), false, 'the killed agent is gone');

  await enterLock(app);
  const [fresh] = app.agents();
  assert.notEqual(fresh.pid, killed.pid, 'the next lock started a fresh agent');
  await eventually(async () => assertLocked(await desktop.deskState(), before));
  await press(app, 1, 2500, true);
  await eventually(() => assertUnlocked(app), { timeoutMs: 20000 });
  assertSettingsRestored(await desktop.deskState(), before);
});

for (const hook of ['keyboard-hook', 'mouse-hook']) {
  scenario(`an agent that cannot install its ${hook} leaves the page idle with nothing changed`,
    async ({ desktop, launch }) => {
    await desktop.desk('set', 'fail', hook);
    const before = await desktop.deskState();
    const app = await launch();
    await closeHelp(app);
    await app.click('.start-panel .cta-button');
    await waitFor('the refusal on standard error', () =>
      driverLog(desktop).includes('sparvel: lock failed: the agent ended before it was ready'));
    await eventually(() => assertUnlocked(app));
    assert.ok(driverLog(desktop).includes(`the ${hook.split('-')[0]} hook cannot be installed`),
      'the agent says which hook failed');
    assertRestored(await desktop.deskState(), before);
  });
}
