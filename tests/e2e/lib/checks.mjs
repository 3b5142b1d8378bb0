// Reading the page and the window the way the scenarios need them, with the assertions they share.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { assertLocked } from './desk_state.mjs';
import { SCREEN } from './desktop.mjs';
import { eventually, waitFor } from './wait.mjs';

export const WINDOW = { width: 400, height: 460 };
// The window manager's frame shifts a centred client a little; a window that is not centred at
// all sits hundreds of pixels away on this 1280 x 1024 screen.
const CENTRE_TOLERANCE = 24;

export const screenOf = (app) => app.page(`
  if (document.querySelector('.container .exit-hint')) return 'locked';
  if (document.querySelector('.container .start-panel')) return 'idle';
  if (document.querySelector('.container .permission-msg')) return 'permission';
  return 'none';`);

// How full the exit bar is, in percent; null when it is not shown.
export const fillPercent = (app) => app.page(`
  const fill = document.querySelector('.exit-hint .fill');
  return fill ? parseFloat(fill.style.width || '0') : null;`);

export async function frameExtents(app) {
  const text = await app.property('_NET_FRAME_EXTENTS');
  const [left, right, top, bottom] = text.split('=')[1].split(',').map(Number);
  return { left, right, top, bottom };
}

export async function assertCentred(app) {
  const [geometry, frame] = await Promise.all([app.geometry(), frameExtents(app)]);
  const centreX = geometry.x - frame.left + (geometry.width + frame.left + frame.right) / 2;
  const centreY = geometry.y - frame.top + (geometry.height + frame.top + frame.bottom) / 2;
  assert.ok(Math.abs(centreX - SCREEN.width / 2) <= CENTRE_TOLERANCE &&
    Math.abs(centreY - SCREEN.height / 2) <= CENTRE_TOLERANCE,
  `window centred on the screen (its frame's centre is at ${centreX}, ${centreY})`);
}

// The idle window: 400 x 460 with its menu bar, not full screen.
export async function assertWindowed(app) {
  const geometry = await app.geometry();
  assert.deepEqual([geometry.width, geometry.height], [WINDOW.width, WINDOW.height], 'window size');
  assert.ok(await app.menuBarHeight() > 0, 'the menu bar shows above the page');
  assert.ok(!(await app.wmState()).includes('_NET_WM_STATE_FULLSCREEN'), 'not full screen');
}

export async function assertFullScreenWithoutMenu(app) {
  assert.ok((await app.wmState()).includes('_NET_WM_STATE_FULLSCREEN'), '_NET_WM_STATE_FULLSCREEN');
  const geometry = await app.geometry();
  assert.deepEqual([geometry.x, geometry.y, geometry.width, geometry.height],
    [0, 0, SCREEN.width, SCREEN.height], 'the window covers the screen');
  assert.equal(await app.menuBarHeight(), 0, 'the menu bar is hidden');
}

export async function closeHelp(app) {
  await waitFor('the help overlay', () => app.exists('.help-overlay'));
  await app.click('.help-dialog .cta-button');
  await eventually(async () =>
    assert.equal(await app.exists('.help-overlay'), false, 'help closed'));
}

// A click on "Enter Sparvel", then everything that makes the lock visible on screen.
export async function enterLock(app) {
  await app.click('.start-panel .cta-button');
  await eventually(async () => {
    assert.equal(await screenOf(app), 'locked');
    await assertFullScreenWithoutMenu(app);
    assert.equal(app.agents().length, 1, 'one agent runs');
  });
}

// From a fresh start with the help showing: the help closed, the lock entered and seen on the
// desktop (`before` is the desktop before it); answers the agent that blocks.
export async function lockFromStart(app, desktop, before) {
  await closeHelp(app);
  await enterLock(app);
  await eventually(async () => assertLocked(await desktop.deskState(), before));
  return app.agents()[0];
}

// The end of a lock: the idle screen in the normal window, and no agent.
export async function assertUnlocked(app) {
  assert.equal(await screenOf(app), 'idle');
  await assertWindowed(app);
  assert.equal(app.agents().length, 0, 'the agent has exited');
}

// What sparvel and WebKitWebDriver wrote to standard error so far.
export function driverLog(desktop) {
  const file = join(desktop.dirs.logs, 'sparvel-and-driver.log');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
}
