// The whole system as a person uses it: the real sparvel under Xvfb and openbox, started by
// WebKitWebDriver, clicked and held with real X input, with the real agent on a stand-in desktop.
import assert from 'node:assert/strict';
import { scenario, press } from './lib/scenario.mjs';
import { startGroup, endGroup, isAlive } from './lib/processes.mjs';
import { delay, eventually, throughout, waitFor } from './lib/wait.mjs';
import {
  assertLocked, assertPutBack, assertRestored, assertUntouched,
} from './lib/desk_state.mjs';
import {
  WINDOW, assertCentred, assertUnlocked, assertWindowed, closeHelp, enterLock, fillPercent,
  lockFromStart, screenOf,
} from './lib/checks.mjs';

// Drags the bottom right corner of the window's frame by (dx, dy) with the left button, in steps
// paced like a hand's: openbox starts a resize on the first motion and follows the later ones.
async function dragCorner(app, dx, dy) {
  const steps = 6;
  const geometry = await app.geometry();
  const corner = { x: geometry.x + geometry.width, y: geometry.y + geometry.height };
  await app.moveTo(corner);
  await app.desktop.x('xdotool', ['mousedown', '1']);
  for (let step = 1; step <= steps; step += 1) {
    const at = (delta) => Math.round((delta * step) / steps);
    await app.moveTo({ x: corner.x + at(dx), y: corner.y + at(dy) });
    await delay(40);
  }
  await app.desktop.x('xdotool', ['mouseup', '1']);
}

async function closeAndWaitForExit(app) {
  await app.closeWindow();
  return waitFor('sparvel to exit', () => app.exitCode() !== null && { code: app.exitCode() },
    { timeoutMs: 30000 });
}

scenario('first start shows the help once, and How to Use shows it again',
  async ({ desktop, launch }) => {
  const first = await launch();
  await waitFor('the help overlay on first start', () => first.exists('.help-overlay'));
  assert.deepEqual(await first.texts('.help-dialog h2'), ['How to Use']);
  assert.deepEqual(await first.texts('.help-dialog ol li'), [
    'Press the button to start.',
    'Clean your keyboard, trackpad, and screen.',
    'Hold down to stop.',
  ]);
  await first.screenshot('help');
  await closeHelp(first);
  assert.equal(await screenOf(first), 'idle');
  await first.screenshot('idle');
  assert.deepEqual(await closeAndWaitForExit(first), { code: 0 });

  const second = await launch();
  assert.equal(await second.exists('.help-overlay'), false, 'no help after it was closed once');
  await second.chooseMenu('Help', 'How to Use');
  await waitFor('the help overlay from the menu', () => second.exists('.help-overlay'));
  await second.chooseMenu('Help', 'How to Use');
  await throughout(500, async () => assert.equal(await second.exists('.help-overlay'), true,
    'choosing How to Use again keeps the help open'));
});

scenario('the window is titled Sparvel, 400 x 460, centred, with its menu, fixed in size',
  async ({ desktop, launch }) => {
  const app = await launch();
  assert.match(await app.property('_NET_WM_NAME'), /= "Sparvel"$/m);
  await assertWindowed(app);
  await assertCentred(app);
  const hints = await app.property('WM_NORMAL_HINTS');
  assert.match(hints, /minimum size: 400 by 460/);
  assert.match(hints, /maximum size: 400 by 460/);
  const state = await app.wmState();
  assert.ok(!state.includes('_NET_WM_STATE_ABOVE'), 'not on top of other windows');

  await dragCorner(app, 120, 90);
  await throughout(700, async () => {
    const after = await app.geometry();
    assert.deepEqual([after.width, after.height], [WINDOW.width, WINDOW.height]);
  });
});

scenario('Enter Sparvel locks: one agent, full screen, no menu, hidden pointer, desktop guarded',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  await closeHelp(app);
  await enterLock(app);
  assert.deepEqual(await app.texts('.checklist .checklist-item'), [
    'Keyboard disabled',
    'Cursor hidden',
    'Clicking disabled',
    'Long-press power button still works',
  ]);
  assert.deepEqual(await app.texts('.exit-hint .label'), ['Long Press To Exit']);
  assert.deepEqual(await app.page(`return ['.container', '.checklist-item', '.exit-hint .label']
    .map((s) => getComputedStyle(document.querySelector(s)).cursor)`), ['none', 'none', 'none'],
  'the pointer is hidden over the page');
  await eventually(async () => assertLocked(await desktop.deskState(), before));
  await app.screenshot('locked');
  await throughout(1000, () => assert.equal(app.agents().length, 1, 'still exactly one agent'));
});

scenario('holding a mouse button on the locked window ends the lock; a short hold does not',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  await closeHelp(app);
  const holds = [
    { button: 1, holdMs: 1000, ends: false },
    { button: 1, holdMs: 2500, ends: true },
    { button: 3, holdMs: 1000, ends: false },
    { button: 3, holdMs: 2500, ends: true },
  ];
  for (const { button, holdMs, ends } of holds) {
    const what = `button ${button} held ${holdMs} ms`;
    if (await screenOf(app) !== 'locked') {
      await enterLock(app);
      await eventually(async () => assertLocked(await desktop.deskState(), before));
    }
    const [agent] = app.agents();
    if (ends) {
      await press(app, button, holdMs, true);
      await eventually(async () => assertUnlocked(app), { timeoutMs: 20000 });
      assert.equal(isAlive(agent.pid), false, `${what}: the agent has exited`);
      assertRestored(await desktop.deskState(), before);
      continue;
    }
    // A short hold counts once the bar was seen filling during it; a machine too slow to show
    // that within the hold gets another one.
    for (let attempt = 1; ; attempt += 1) {
      const filling = await press(app, button, holdMs, false);
      await eventually(async () => assert.equal(await fillPercent(app), 0, `${what}: bar empties`));
      // Unreleased, the bar would have been full 2250 ms after the press.
      await throughout(2500, async () =>
        assert.equal(await screenOf(app), 'locked', `${what}: still locked`));
      assert.deepEqual(app.agents().map((p) => p.pid), [agent.pid], `${what}: the agent runs on`);
      if (filling) break;
      assert.ok(attempt < 5, `${what}: the bar was never seen filling during the hold`);
    }
  }
});

// A lock ended by a session lock; answers the agent that ran.
async function lockThenSessionLock(app, desktop, before) {
  const agent = await lockFromStart(app, desktop, before);
  assert.match(await desktop.desk('session', 'lock'), /window/);
  await eventually(() => assertUnlocked(app));
  return agent;
}

scenario('a session lock during a lock returns to the idle window and restores the desktop',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await lockThenSessionLock(app, desktop, before);
  assert.equal(isAlive(agent.pid), false, 'the agent has exited');
  assertRestored(await desktop.deskState(), before);
});

scenario('after a session lock the window is centred again',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  // Off centre first, so that only the page's own centring can bring it back.
  await desktop.x('xdotool', ['windowmove', '--sync', app.window, '30', '40']);
  await lockThenSessionLock(app, desktop, before);
  await eventually(() => assertCentred(app));
});

// Records in the page every pill that appears and what reaches the page, so that a pill that
// does not show is known to be missing for a key press or focus loss that did happen.
const recordPage = (app) => app.page(`
  const seen = { keys: [], blurs: 0, pills: [] };
  window.__e2eSeen = seen;
  addEventListener('keydown', (event) => seen.keys.push(event.key));
  addEventListener('blur', () => { seen.blurs += 1; });
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        const found = node.nodeType === 1 ? [node, ...node.querySelectorAll('.diag-pill')] : [];
        for (const pill of found.filter((e) => e.matches('.diag-pill'))) {
          seen.pills.push({ label: pill.textContent, classes: pill.className,
            colour: getComputedStyle(pill).backgroundColor });
        }
      }
    }
  }).observe(document.body, { childList: true, subtree: true });`);

const seen = (app) => app.page('return window.__e2eSeen');

// A key press in the page, a key press and release the agent sees on the stand-in desktop, and the
// focus taken away by another window; answers what the stand-in desktop said of the agent's key.
async function sendInput(app, desktop) {
  await app.focus();
  await desktop.x('xdotool', ['key', 'a']);
  await waitFor('the page to see the key press', async () => (await seen(app)).keys.includes('a'));
  const agentKey = await desktop.desk('key', '65', 'down');
  await desktop.desk('key', '65', 'up');
  const thief = startGroup('xmessage', ['-center', 'focus thief'],
    { env: desktop.env(), logPath: `${desktop.dirs.logs}/xmessage.log` });
  try {
    await waitFor('the focus to move to another window', async () => (await seen(app)).blurs > 0);
  } finally {
    await endGroup(thief);
  }
  return agentKey;
}

scenario('diagnostic mode shows agent keys, page keys and focus loss as pills; otherwise none',
  async ({ desktop, launch }) => {
  const initial = await desktop.deskState();
  const normal = await launch();
  await closeHelp(normal);
  await enterLock(normal);
  await recordPage(normal);
  assert.match(await sendInput(normal, desktop), /swallowed/, 'the agent takes the key');
  // A pill lives 2 s; any made for the input above would have been recorded by now.
  await throughout(1500, async () => assert.deepEqual((await seen(normal)).pills, [],
    'no pill outside diagnostic mode'));
  await normal.stop();
  // The signals that end the run reach its agent too; sparvel's exit step then puts its journalled
  // settings back: wait for that before the desktop is taken as it is before the next lock.
  await eventually(async () => assertPutBack(await desktop.deskState(), initial));

  const before = await desktop.deskState();
  const diag = await launch({ diag: true });
  await enterLock(diag);
  await desktop.desk('wait-hooks');
  assertUntouched(await desktop.deskState(), before);
  await recordPage(diag);
  assert.match(await sendInput(diag, desktop), /passed/, 'diagnostic mode lets the key through');
  await desktop.desk('key', '13', 'down');
  await desktop.desk('key', '13', 'up');
  const hook = (label) => ({ label, classes: 'diag-pill hook', colour: 'rgb(46, 125, 50)' });
  const expected = [
    { label: 'A', classes: 'diag-pill key', colour: 'rgb(209, 56, 56)' },
    hook('vk 0x41'),
    { label: 'focus lost', classes: 'diag-pill focus', colour: 'rgb(184, 134, 11)' },
    hook('vk 0x0d'),
  ];
  await eventually(async () => assert.deepEqual((await seen(diag)).pills, expected,
    'one pill per press, none for a release'));
  assertUntouched(await desktop.deskState(), before);

  // Fresh pills for the picture, once the others have gone; they fade out 1.6 s after they come,
  // so a slow capture gets another try with new ones.
  for (let attempt = 1; ; attempt += 1) {
    await waitFor('the pills to leave', async () => !(await diag.exists('.diag-pill')));
    const earlier = (await seen(diag)).pills.length;
    await diag.focus();
    await desktop.x('xdotool', ['key', 'space']);
    await desktop.desk('key', '0x1B', 'down');
    await eventually(async () => assert.deepEqual(
      (await seen(diag)).pills.slice(earlier).map((p) => p.label).sort(), ['Space', 'vk 0x1b']));
    try {
      await diag.screenshot('pills', { showing: '.diag-pill', timeoutMs: 1000 });
      break;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
});

scenario('About shows the version; Support and the Fn Lock tip open the support page',
  async ({ desktop, launch }) => {
  const app = await launch();
  await closeHelp(app);
  await app.chooseMenu('About', 'About Sparvel');
  await waitFor('the about overlay', () => app.exists('.about-overlay'));
  await eventually(async () =>
    assert.deepEqual(await app.texts('.about-version'), ['Version 1.0.1']));
  assert.deepEqual(await app.texts('.about-title'), ['Sparvel']);
  await app.screenshot('about');
  await app.moveTo(await app.screenPoint(8, 8));
  await desktop.x('xdotool', ['click', '1']);
  await eventually(async () => assert.equal(await app.exists('.about-overlay'), false,
    'a click beside the panel closes it'));

  await app.chooseMenu('Help', 'Support');
  await app.chooseMenu('Help', 'Support');
  await app.click('.fn-lock-hint .hint-link');
  const opened = await waitFor('three addresses at the default browser', () =>
    desktop.openedUrls().length >= 3 && desktop.openedUrls(), { timeoutMs: 30000 });
  assert.equal(opened.length, 3);
  assert.match(opened[0], /^https:\/\/[^/#]+\/support#windows$/);
  assert.equal(opened[1], opened[0], 'each choice opens the page again');
  assert.equal(opened[2], opened[0].replace('#windows', '#fn-lock-linux'));
});

scenario('closing the window during a lock exits with 0 and the agent restores everything',
  async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  const agent = await lockFromStart(app, desktop, before);
  assert.deepEqual(await closeAndWaitForExit(app), { code: 0 });
  await waitFor('the agent to end by itself', () => !isAlive(agent.pid));
  assertRestored(await desktop.deskState(), before);
});

scenario('from the page, refused window operations change nothing; granted ones work',
  async ({ desktop, launch }) => {
  const app = await launch();
  await closeHelp(app);
  const geometry = await app.geometry();
  const refused = [
    ['window.set_size', { width: 640, height: 200 }],
    ['window.set_position', { x: 5, y: 5 }],
    ['window.set_title', { value: 'Changed' }],
    ['window.minimize', {}],
    ['window.close', {}],
  ];
  for (const [operation, args] of refused) {
    const answer = await app.invoke(operation, args);
    assert.equal(answer.ok, false, `${operation} is refused`);
    assert.match(answer.refusal, /not allowed/, `${operation}: ${answer.refusal}`);
  }
  await throughout(700, async () => {
    const after = await app.geometry();
    assert.deepEqual(after, geometry, 'size, place and visibility unchanged');
    assert.match(await app.property('_NET_WM_NAME'), /= "Sparvel"$/m);
    assert.ok(app.running(), 'sparvel still runs');
  });
  assert.deepEqual(await app.invoke('app.version'), { ok: true, value: '1.0.1' });
  assert.deepEqual(await app.invoke('is_diag_mode'), { ok: true, value: false });

  assert.equal((await app.invoke('window.set_always_on_top', { value: true })).ok, true);
  await eventually(async () => assert.ok((await app.wmState()).includes('_NET_WM_STATE_ABOVE')));
  assert.equal((await app.invoke('window.set_always_on_top', { value: false })).ok, true);
  await eventually(async () => assert.ok(!(await app.wmState()).includes('_NET_WM_STATE_ABOVE')));
  await desktop.x('xdotool', ['windowmove', '--sync', app.window, '20', '30']);
  assert.equal((await app.invoke('window.center')).ok, true);
  await eventually(() => assertCentred(app));
  // The same border drag that the fixed window ignores resizes it once resizing is allowed.
  assert.equal((await app.invoke('window.set_resizable', { value: true })).ok, true);
  await dragCorner(app, 60, 40);
  await eventually(async () => {
    const after = await app.geometry();
    assert.ok(after.width > WINDOW.width && after.height > WINDOW.height,
      `grown to ${after.width} x ${after.height}`);
  });
});
