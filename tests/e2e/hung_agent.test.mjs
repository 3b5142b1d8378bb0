// Agents that hang: the window keeps answering whatever an agent does, a lock is shown only while
// an agent holds it, and an agent that does not end when asked is ended by force with every
// setting put back.
import assert from 'node:assert/strict';
import { scenario } from './lib/scenario.mjs';
import { SCREEN } from './lib/desktop.mjs';
import { isAlive, processTable } from './lib/processes.mjs';
import { eventually, waitFor } from './lib/wait.mjs';
import { assertPutBack } from './lib/desk_state.mjs';
import { assertUnlocked, closeHelp, driverLog, lockFromStart, screenOf } from './lib/checks.mjs';

const ENDED_BY_FORCE = 'sparvel: the agent did not end within 5000 ms of its stop';
const NOT_READY_ENDED_BY_FORCE = 'sparvel: the agent was not ready within 5000 ms; it was ended by force';
// From the refusal and end by force (5 s without "ready"), or from the stop to the end by force
// (5 s), and the start that puts the settings back, on a loaded machine.
const UNTIL_ENDED = { timeoutMs: 60000 };

const stateOf = (pid) => processTable().find((p) => p.pid === pid)?.state;

// One call of the page's toolkit: a command that must be answered while the window waits for
// nothing, and what the page shows at the moment it is answered.
const commandWhileWaiting = (app) => app.driver.executeAsync(`
  const done = arguments[0];
  window.__SPARVEL_TOOLKIT__.invoke('is_diag_mode').then(
    (value) => done({ value, locked: document.querySelector('.exit-hint') !== null }),
    (refusal) => done({ refusal: String(refusal) }));`);

// A hold on the locked window until the page has left its lock window and shown its menu bar
// again, the steps that come right before it sends its unlock.
async function holdUntilUnlockIsSent(app) {
  await app.moveTo({ x: SCREEN.width / 2, y: SCREEN.height / 2 });
  await app.desktop.x('xdotool', ['mousedown', '1']);
  await waitFor('the page to leave its lock window for the unlock', async () =>
    !(await app.wmState()).includes('_NET_WM_STATE_FULLSCREEN') && await app.menuBarHeight() > 0,
  { intervalMs: 50 });
  await app.desktop.x('xdotool', ['mouseup', '1']);
}

// Enter pressed with the agent set to hang before "ready", once its settings are changed and its
// hooks are installed; answers that agent once it swallows keys.
async function enterWithHangingAgent(app, desktop) {
  await desktop.desk('set', 'fail', 'hang-at-cursor-clip');
  await closeHelp(app);
  await app.click('.start-panel .cta-button');
  await waitFor('the agent to hold its hooks', async () =>
    (await desktop.desk('key', '65', 'down')).trim() === 'swallowed');
  const [agent] = app.agents();
  assert.ok(agent, 'the agent runs');
  return agent;
}

async function assertEndedByForce(app, desktop, agent, before, reported = ENDED_BY_FORCE) {
  await eventually(async () => {
    assert.equal(isAlive(agent.pid), false, 'the hung agent is gone');
    await assertUnlocked(app);
    assert.ok(driverLog(desktop).includes(reported), 'the end by force is reported');
  }, UNTIL_ENDED);
  // The start that put the settings back has ended as well.
  await eventually(() => assert.equal(app.agents().length, 0, 'no agent runs'), UNTIL_ENDED);
  assert.equal((await desktop.desk('key', '66', 'down')).trim(), 'passed (no hook)');
  assertPutBack(await desktop.deskState(), before);
}

scenario('an agent that hangs in its stop is ended by force, and the window answers meanwhile',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await lockFromStart(app, desktop, before);
  process.kill(agent.pid, 'SIGSTOP');

  // The hold ends the lock on the page, which then waits for its unlock to be answered.
  await holdUntilUnlockIsSent(app);
  const answered = await commandWhileWaiting(app);
  assert.deepEqual(answered, { value: false, locked: true },
    'a page command is answered while the unlock waits for the agent');
  assert.equal(stateOf(agent.pid), 'T', 'the agent was still held when the command was answered');

  await assertEndedByForce(app, desktop, agent, before);
});

scenario('a lock whose agent hangs before "ready" is refused, and that agent is ended by force',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await enterWithHangingAgent(app, desktop);
  const answered = await commandWhileWaiting(app);
  assert.deepEqual(answered, { value: false, locked: false },
    'a page command is answered while the lock waits for "ready", which never shows as locked');

  await waitFor('the refusal on standard error', () =>
    driverLog(desktop).includes('sparvel: lock failed: the agent was not ready in time'),
  UNTIL_ENDED);
  await assertEndedByForce(app, desktop, agent, before, NOT_READY_ENDED_BY_FORCE);
});

scenario('a session lock before the agent is ready refuses the lock at once',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await enterWithHangingAgent(app, desktop);
  assert.equal((await desktop.desk('session', 'lock')).trim(), 'window');

  await eventually(async () => assert.equal(await screenOf(app), 'idle'));
  await assertEndedByForce(app, desktop, agent, before);
  assert.ok(!driverLog(desktop).includes('not ready in time'),
    'the lock was refused by the session lock, not by the wait for "ready"');
});

scenario('closing the window while its agent hangs ends that agent by force, with every setting '
  + 'back, and sparvel exits with 0', async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await lockFromStart(app, desktop, before);
  process.kill(agent.pid, 'SIGSTOP');
  await app.closeWindow();
  await waitFor('sparvel to exit', () => app.exitCode() !== null, UNTIL_ENDED);
  assert.equal(app.exitCode(), 0);
  assert.equal(isAlive(agent.pid), false, 'the hung agent is gone');
  assert.ok(driverLog(desktop).includes(ENDED_BY_FORCE), 'the end by force is reported');
  assert.equal((await desktop.desk('key', '66', 'down')).trim(), 'passed (no hook)');
  assertPutBack(await desktop.deskState(), before);
});
