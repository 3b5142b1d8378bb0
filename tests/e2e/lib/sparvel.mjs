// One run of the real `sparvel` (its test build, `sparvel-automation`) on a Desktop:
// WebKitWebDriver starts it (through a small wrapper that records its pid and exit code), the page
// is read through WebDriver, and the window is driven with real X input and read with
// xprop/xwininfo.
import { mkdtempSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { startGroup, endGroup, liveChildren, isAlive } from './processes.mjs';
import { waitFor } from './wait.mjs';
import { WebDriver } from './webdriver.mjs';
import { paths } from './paths.mjs';

const DRIVER = '/usr/bin/WebKitWebDriver';

// The menu bar as a person sees it, left to right, with each menu's items from top to bottom.
const MENU_BAR = [
  ['Help', ['How to Use', 'Support']],
  ['About', ['About Sparvel']],
];

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A script that starts `binary` with its arguments and records its pid and exit code in `dir`.
export function writeWrapper(dir, binary = paths.driven) {
  const wrapper = join(dir, 'sparvel-under-test');
  writeFileSync(wrapper, [
    '#!/bin/sh',
    `'${binary}' "$@" &`,
    `echo $! > '${dir}/pid'`,
    'wait $!',
    `echo $? > '${dir}/exit-code'`,
    '',
  ].join('\n'), { mode: 0o755 });
  return wrapper;
}

function parseWindowInfo(text) {
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)?.[1]);
  return {
    x: number('Absolute upper-left X'),
    y: number('Absolute upper-left Y'),
    width: number('Width'),
    height: number('Height'),
    mapped: /Map State:\s+IsViewable/.test(text),
  };
}

export class Sparvel {
  // `program`: another copy of sparvel to run, for a scenario that needs it in another folder.
  static async start(desktop, { diag = false, program = paths.driven } = {}) {
    const app = new Sparvel(desktop, diag, program);
    try {
      await app.#start();
    } catch (error) {
      await app.stop();
      throw error;
    }
    return app;
  }

  constructor(desktop, diag, program) {
    this.desktop = desktop;
    this.diag = diag;
    this.program = program;
    this.runDir = mkdtempSync(join(desktop.dirs.root, 'run-'));
  }

  async #start() {
    const port = await freePort();
    const env = this.desktop.env(this.diag ? { SPARVEL_DIAG: '1' } : {});
    this.driverProcess = startGroup(DRIVER, [`--port=${port}`], {
      env, logPath: join(this.desktop.dirs.logs, 'sparvel-and-driver.log'),
    });
    this.driver = new WebDriver(port);
    await this.driver.waitReady();
    await this.driver.newSession(writeWrapper(this.runDir, this.program));
    this.pid = await waitFor('the wrapper to record sparvel\'s pid', () => {
      const file = join(this.runDir, 'pid');
      return existsSync(file) && Number(readFileSync(file, 'utf8'));
    });
    this.window = await waitFor('sparvel\'s window to be mapped', async () => {
      const [first] = await this.visibleWindows();
      return first;
    });
    await waitFor('the page to render', () =>
      this.page('return document.querySelector(".container .title") !== null'));
    await this.driver.setScriptTimeout(60000);
  }

  page(body, ...args) {
    return this.driver.execute(body, ...args);
  }

  // Calls the toolkit's page interface from the page itself; resolves {ok, value} or
  // {ok, refusal}.
  invoke(command, args = {}) {
    return this.driver.executeAsync(`
      const [command, args, done] = arguments;
      window.__SPARVEL_TOOLKIT__.invoke(command, args).then(
        (value) => done({ ok: true, value }),
        (refusal) => done({ ok: false, refusal: String(refusal) }));`, command, args);
  }

  exists(selector) {
    return this.page('return document.querySelector(arguments[0]) !== null', selector);
  }

  texts(selector) {
    return this.page(
      'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', selector);
  }

  viewport() {
    return this.page('return { width: innerWidth, height: innerHeight }');
  }

  async geometry() {
    return parseWindowInfo(await this.desktop.x('xwininfo', ['-id', this.window]));
  }

  async wmState() {
    const text = await this.desktop.x('xprop', ['-id', this.window, '_NET_WM_STATE']);
    return text.includes('=') ? text.split('=')[1].split(',').map((s) => s.trim()) : [];
  }

  async property(name) {
    return this.desktop.x('xprop', ['-id', this.window, name]);
  }

  // The height of the window above the page: the menu bar when it shows.
  async menuBarHeight() {
    const [geometry, viewport] = await Promise.all([this.geometry(), this.viewport()]);
    return geometry.height - viewport.height;
  }

  // Where on the screen a point of the page lies: the page is the bottom part of the window.
  async screenPoint(pageX, pageY) {
    const [geometry, viewport] = await Promise.all([this.geometry(), this.viewport()]);
    const top = geometry.y + geometry.height - viewport.height;
    return { x: geometry.x + Math.round(pageX), y: top + Math.round(pageY) };
  }

  async elementCentre(selector) {
    const rect = await this.page(`
      const element = document.querySelector(arguments[0]);
      if (!element) return null;
      const r = element.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`, selector);
    if (!rect) throw new Error(`no element ${selector} on the page`);
    return this.screenPoint(rect.x, rect.y);
  }

  // xdotool's --sync waits for the pointer to move, so it is left out when it is there already.
  async moveTo({ x, y }) {
    const where = await this.desktop.x('xdotool', ['getmouselocation', '--shell']);
    if (where.includes(`X=${x}\n`) && where.includes(`Y=${y}\n`)) return;
    await this.desktop.x('xdotool', ['mousemove', '--sync', String(x), String(y)]);
  }

  // A real X click (button 1 left, 3 right) in the middle of a page element.
  async click(selector, button = 1) {
    await this.moveTo(await this.elementCentre(selector));
    await this.desktop.x('xdotool', ['click', String(button)]);
  }

  // Ids of sparvel's mapped windows, as xdotool prints them.
  async visibleWindows() {
    const listed = await this.desktop.x('xdotool',
      ['search', '--onlyvisible', '--pid', String(this.pid)]).catch(() => '');
    return listed.split('\n').filter(Boolean);
  }

  // sparvel's other visible windows: its open menus (and context menus).
  async popups() {
    const ids = (await this.visibleWindows()).filter((id) => id !== this.window);
    return Promise.all(ids.map(async (id) =>
      ({ id, ...parseWindowInfo(await this.desktop.x('xwininfo', ['-id', id])) })));
  }

  // Opens a menu with real clicks: the first by a click at the left end of the bar, the next ones
  // by moving the pointer along the bar while a menu is open, as GTK switches to the menu under it.
  async openMenu(position) {
    const geometry = await this.geometry();
    const bar = await this.menuBarHeight();
    if (bar <= 0) throw new Error('the menu bar is hidden');
    const y = geometry.y + Math.floor(bar / 2);
    let x = geometry.x + 12;
    await this.moveTo({ x, y });
    await this.desktop.x('xdotool', ['click', '1']);
    let popup = await waitFor('the first menu to open', async () => (await this.popups())[0]);
    for (let next = 1; next <= position; next += 1) {
      const left = popup.x;
      popup = await waitFor(`menu ${next + 1} to open under the pointer`, async () => {
        x += 4;
        if (x > geometry.x + geometry.width) throw new Error('the pointer left the menu bar');
        await this.moveTo({ x, y });
        return (await this.popups()).find((candidate) => candidate.x > left);
      }, { intervalMs: 50 });
    }
    return popup;
  }

  // Chooses a menu item by its labels (MENU_BAR) with real clicks.
  async chooseMenu(menu, item) {
    const position = MENU_BAR.findIndex(([label]) => label === menu);
    const items = MENU_BAR[position][1];
    const row = items.indexOf(item);
    const popup = await this.openMenu(position);
    const y = popup.y + Math.round(((row + 0.5) * popup.height) / items.length);
    await this.moveTo({ x: popup.x + Math.round(popup.width / 2), y });
    await this.desktop.x('xdotool', ['click', '1']);
    await waitFor('the menu to close', async () => (await this.popups()).length === 0);
  }

  // A screenshot once the page has painted: the bottom left corner of the page is always the dark
  // page background, never the light grey of an unpainted GTK window. With `showing`, once every
  // element it selects shows its own background colour near its left edge, beside any text: for
  // things that fade, which are taken at once rather than after the screen has settled.
  async screenshot(name, { showing, timeoutMs } = {}) {
    const geometry = await this.geometry();
    const corner = { x: geometry.x + 2, y: geometry.y + geometry.height - 3 };
    const marks = showing ? await this.page(`
      return [...document.querySelectorAll(arguments[0])].map((element) => {
        const r = element.getBoundingClientRect();
        const colour = getComputedStyle(element).backgroundColor.match(/\\d+/g).slice(0, 3)
          .map(Number);
        return { x: r.x + 6, y: r.y + r.height / 2, colour };
      });`, showing) : [];
    const points = await Promise.all(marks.map(async (mark) =>
      ({ ...(await this.screenPoint(mark.x, mark.y)), colour: mark.colour })));
    const painted = (pixelAt) => {
      const dark = pixelAt(corner.x, corner.y).reduce((sum, channel) => sum + channel) < 300;
      return dark && points.every(({ x, y, colour }) =>
        pixelAt(x, y).every((channel, i) => Math.abs(channel - colour[i]) <= 24));
    };
    return this.desktop.screenshot(name, painted, { settle: !showing, timeoutMs });
  }

  // Closes the window as a person does: Alt+F4, which openbox turns into a close request.
  async closeWindow() {
    await this.focus();
    await this.desktop.x('xdotool', ['key', 'alt+F4']);
  }

  async focus() {
    await this.desktop.x('xdotool', ['windowactivate', '--sync', this.window]);
  }

  agents() {
    return liveChildren(this.pid, 'sparvel-hook');
  }

  running() {
    return isAlive(this.pid);
  }

  // The exit code that the wrapper recorded, or null while sparvel runs.
  exitCode() {
    const file = join(this.runDir, 'exit-code');
    return existsSync(file) ? Number(readFileSync(file, 'utf8')) : null;
  }

  async stop() {
    if (this.driver) await this.driver.deleteSession();
    await endGroup(this.driverProcess);
  }
}
