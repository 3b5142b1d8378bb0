// Page and agent never disagree: whatever ends the page during a lock (its web process dying, a
// reload) ends the lock too, gives the window back and shows our page again, idle.
import assert from 'node:assert/strict';
import { scenario } from './lib/scenario.mjs';
import { processTable } from './lib/processes.mjs';
import { eventually, waitFor } from './lib/wait.mjs';
import { assertRestored } from './lib/desk_state.mjs';
import {
  assertCentred, assertUnlocked, closeHelp, enterLock, WINDOW,
} from './lib/checks.mjs';

const webProcesses = (app) => processTable()
  .filter((p) => p.ppid === app.pid && p.comm.startsWith('WebKitWebProces') && p.state !== 'Z');

// Locks from a fresh start; answers where the window and its Enter button were before.
async function lockFromIdle(app, desktop, before) {
  await closeHelp(app);
  const idle = { geometry: await app.geometry(), enter: await app.elementCentre('.cta-button') };
  await enterLock(app);
  await eventually(async () => assert.notDeepEqual(await desktop.deskState(), before));
  return idle;
}

scenario('a lock ends with the page when it is reloaded: agent stopped, window back, page idle',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  await lockFromIdle(app, desktop, before);
  await app.page('location.reload()');

  await eventually(async () => {
    await assertUnlocked(app);
    await assertCentred(app);
  }, { timeoutMs: 30000 });
  assertRestored(await desktop.deskState(), before);
  assert.deepEqual(await app.invoke('is_diag_mode'), { ok: true, value: false },
    'the page shown again answers');
});

// The web process takes the driver's session with it: the window and the page are seen with X
// and the stand-in desktop, and the page is used with real clicks.
scenario('a lock ends with the page when its web process dies: agent stopped, window back, our '
  + 'page shown again and working', async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const idle = await lockFromIdle(app, desktop, before);
  const killed = webProcesses(app);
  assert.ok(killed.length > 0, 'sparvel has a web process');
  for (const { pid } of killed) process.kill(pid, 'SIGKILL');

  await eventually(async () => {
    assert.equal(app.agents().length, 0, 'the agent has exited');
    assert.deepEqual(await app.geometry(), idle.geometry, 'the window is back where it was');
    const wmState = await app.wmState();
    assert.ok(!wmState.includes('_NET_WM_STATE_FULLSCREEN'), 'not full screen');
    assert.ok(!wmState.includes('_NET_WM_STATE_ABOVE'), 'not above other windows');
  }, { timeoutMs: 30000 });
  assertRestored(await desktop.deskState(), before);
  assert.deepEqual([idle.geometry.width, idle.geometry.height], [WINDOW.width, WINDOW.height]);

  // Our page is showing again, idle: its Enter button starts a lock, which a session lock ends.
  await waitFor('a new web process', () => webProcesses(app).length > 0);
  await waitFor('Enter to start a lock', async () => {
    await app.moveTo(idle.enter);
    await desktop.x('xdotool', ['click', '1']);
    return waitFor('the agent', () => app.agents().length === 1, { timeoutMs: 3000 })
      .catch(() => false);
  }, { timeoutMs: 30000 });
  await waitFor('the agent to hold its hooks', async () =>
    (await desktop.desk('key', '65', 'down')).trim() === 'swallowed');
  assert.equal((await desktop.desk('session', 'lock')).trim(), 'window');
  await eventually(async () => {
    assert.equal(app.agents().length, 0, 'the session lock ended the lock');
    assert.ok(!(await app.wmState()).includes('_NET_WM_STATE_FULLSCREEN'), 'not full screen');
  }, { timeoutMs: 30000 });
  assertRestored(await desktop.deskState(), before);
});
