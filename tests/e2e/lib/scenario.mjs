// The shape every scenario file shares: a scenario on a desktop of its own, and a real held press.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Desktop, SCREEN } from './desktop.mjs';
import { Sparvel } from './sparvel.mjs';
import { delay, waitFor } from './wait.mjs';
import { fillPercent } from './checks.mjs';

const SCENARIO_TIMEOUT_MS = 240000;

// Each scenario gets its own desktop; every sparvel it launches and the desktop end with it.
// `todo` marks a scenario that fails for a known fault elsewhere: it runs and shows its outcome,
// without failing the suite, until that fault is fixed.
export function scenario(name, body, { todo } = {}) {
  test(name, { timeout: SCENARIO_TIMEOUT_MS, todo }, async () => {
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

// A real press on the middle of the screen (the locked window covers it), held for `holdMs`. A
// hold meant to end the lock (`untilFull`) also lasts until the bar is full, so that a loaded
// machine that passes the press on late cannot shorten it below the page's 2250 ms. Any other
// hold ends after `holdMs` whatever the page has shown by then, so that a slow look at the page
// cannot lengthen it; it answers whether the bar was seen filling before the release.
export async function press(app, button, holdMs, untilFull) {
  await app.moveTo({ x: SCREEN.width / 2, y: SCREEN.height / 2 });
  const started = Date.now();
  await app.desktop.x('xdotool', ['mousedown', String(button)]);
  if (!untilFull) {
    const released = delay(holdMs).then(() =>
      app.desktop.x('xdotool', ['mouseup', String(button)]));
    let filling = false;
    while (!filling && Date.now() - started < holdMs) {
      filling = (await fillPercent(app)) > 0;
      if (!filling) await delay(50);
    }
    await released;
    assert.deepEqual(await app.popups(), [], 'no context menu opens while locked');
    return filling;
  }
  await waitFor('the exit bar to start filling', async () => (await fillPercent(app)) > 0,
    { intervalMs: 50 });
  assert.deepEqual(await app.popups(), [], 'no context menu opens while locked');
  await delay(Math.max(0, holdMs - (Date.now() - started)));
  await waitFor('the exit bar to fill', async () => {
    const fill = await fillPercent(app);
    return fill === null || fill >= 100; // null: the locked screen has gone already
  }, { intervalMs: 50 });
  await app.desktop.x('xdotool', ['mouseup', String(button)]);
  return true;
}
