// The whole system as a person uses it: the real sparvel under Xvfb and openbox, started by
// WebKitWebDriver, clicked and held with real X input, with the real agent on a stand-in desktop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, SCREEN } from './lib/desktop.mjs';
import { Sparvel } from './lib/sparvel.mjs';
import { startGroup, endGroup, isAlive } from './lib/processes.mjs';
import { delay, eventually, throughout, waitFor } from './lib/wait.mjs';
import { assertLocked, assertRestored, assertUntouched } from './lib/desk_state.mjs';
import {
  WINDOW, assertCentred, assertUnlocked, assertWindowed, closeHelp, enterLock, fillPercent,
  screenOf,
} from './lib/checks.mjs';

const SCENARIO_TIMEOUT_MS = 240000;

// Each scenario gets its own desktop; every sparvel it launches and the desktop end with it.
function scenario(name, body) {
  test(name, { timeout: SCENARIO_TIMEOUT_MS }, async () => {
    const desktop = await Desktop.start(name.replace(/[^a-z0-9]+/gi, '-').toLowerCase());
    const apps = [];
    const launch = async (options) => {
      const app = await Sparvel.start(desktop, options);
      apps.push(app);
      return app;
    };
    try {
      await body({ desktop, launch });
    } finally {
      for (const app of apps) await app.stop();
      await desktop.stop();
    }
  });
}

// A real press on the middle of the screen (the locked window covers it), held for `holdMs`.
async function press(app, button, holdMs) {
  await app.moveTo({ x: SCREEN.width / 2, y: SCREEN.height / 2 });
  const started = Date.now();
  await app.desktop.x('xdotool', ['mousedown', String(button)]);
  await waitFor('the exit bar to start filling', async () => (await fillPercent(app)) > 0,
    { timeoutMs: holdMs, intervalMs: 50 });
  assert.deepEqual(await app.popups(), [], 'no context menu opens while locked');
  await delay(Math.max(0, holdMs - (Date.now() - started)));
  await app.desktop.x('xdotool', ['mouseup', String(button)]);
}

async function closeAndWaitForExit(app) {
  await app.closeWindow();
  return waitFor('sparvel to exit', () => app.exitCode() !== null && { code: app.exitCode() },
    { timeoutMs: 30000 });
}

scenario('first start shows the help once, and How to Use shows it again', async ({ desktop, launch }) => {
  const first = await launch();
  await waitFor('the help overlay on first start', () => first.exists('.help-overlay'));
  assert.deepEqual(await first.texts('.help-dialog h2'), ['How to Use']);
  assert.deepEqual(await first.texts('.help-dialog ol li'), [
    'Press the button to start.', 'Clean your keyboard, trackpad, and screen.', 'Hold down to stop.',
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

scenario('the window is titled Sparvel, 400 x 460, centred, with its menu, fixed in size', async ({ desktop, launch }) => {
  const app = await launch();
  assert.match(await app.property('_NET_WM_NAME'), /= "Sparvel"$/m);
  await assertWindowed(app);
  await assertCentred(app);
  const hints = await app.property('WM_NORMAL_HINTS');
  assert.match(hints, /minimum size: 400 by 460/);
  assert.match(hints, /maximum size: 400 by 460/);
  const state = await app.wmState();
  assert.ok(!state.includes('_NET_WM_STATE_ABOVE'), 'not on top of other windows');

  // Dragging the bottom right corner of the frame outwards leaves the size alone.
  const geometry = await app.geometry();
  const corner = { x: geometry.x + geometry.width, y: geometry.y + geometry.height };
  await app.moveTo(corner);
  await desktop.x('xdotool', ['mousedown', '1']);
  await app.moveTo({ x: corner.x + 120, y: corner.y + 90 });
  await desktop.x('xdotool', ['mouseup', '1']);
  await throughout(700, async () => {
    const after = await app.geometry();
    assert.deepEqual([after.width, after.height], [WINDOW.width, WINDOW.height]);
  });
});

scenario('Enter Sparvel locks: one agent, full screen, no menu, hidden pointer, desktop guarded', async ({ desktop, launch }) => {
  const before = await desktop.deskState();
  const app = await launch();
  await closeHelp(app);
  await enterLock(app);
  assert.deepEqual(await app.texts('.checklist .checklist-item'), [
    'Keyboard disabled', 'Cursor hidden', 'Clicking disabled', 'Long-press power button still works',
  ]);
  assert.deepEqual(await app.texts('.exit-hint .label'), ['Long Press To Exit']);
  assert.deepEqual(await app.page(`return ['.container', '.checklist-item', '.exit-hint .label']
    .map((s) => getComputedStyle(document.querySelector(s)).cursor)`), ['none', 'none', 'none'],
  'the pointer is hidden over the page');
  await eventually(async () => assertLocked(await desktop.deskState(), before));
  await app.screenshot('locked');
  await throughout(1000, () => assert.equal(app.agents().length, 1, 'still exactly one agent'));
});
