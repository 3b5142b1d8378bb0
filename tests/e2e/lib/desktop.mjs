// One scenario's desktop: temporary home and XDG folders, an Xvfb display that picks its own free
// number, openbox (full screen and keep-above need a window manager), a default https handler that
// only records the address it is given, and the stand-in Windows desktop for the agent.
import {
  mkdtempSync, mkdirSync, chmodSync, writeFileSync, existsSync, readFileSync, rmSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createHash, randomUUID } from 'node:crypto';
import {
  startGroup, endGroup, endMarked, startReaper, run, runWithInput, MARKER_VARIABLE,
} from './processes.mjs';
import { waitFor } from './wait.mjs';
import { paths } from './paths.mjs';

export const SCREEN = { width: 1280, height: 1024 };

const BROWSER_DESKTOP_FILE = 'sparvel-e2e-browser.desktop';

function readDisplayNumber(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(Number(text.trim()));
    });
    stream.on('end', () => reject(new Error(`Xvfb gave no display number (read "${text}")`)));
  });
}

// A handler for http and https that appends each address to opened-urls, made the default in
// mimeapps.list so that the desktop's "open this address" lands here and nowhere else.
function installRecordingBrowser(dirs) {
  const script = join(dirs.root, 'record-url');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${dirs.openedUrls}'\n`,
    { mode: 0o755 });
  const applications = join(dirs.data, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(join(applications, BROWSER_DESKTOP_FILE), [
    '[Desktop Entry]', 'Type=Application', 'Name=Recording Browser', `Exec=${script} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', 'NoDisplay=true', '',
  ].join('\n'));
  writeFileSync(join(dirs.config, 'mimeapps.list'), [
    '[Default Applications]', `x-scheme-handler/https=${BROWSER_DESKTOP_FILE}`,
    `x-scheme-handler/http=${BROWSER_DESKTOP_FILE}`, '',
  ].join('\n'));
}

function makeDirs(name) {
  const root = mkdtempSync(join(tmpdir(), 'sparvel-e2e-'));
  const logs = join(paths.logs, name);
  rmSync(logs, { recursive: true, force: true });
  const dirs = {
    root,
    home: join(root, 'home'),
    data: join(root, 'data'),
    config: join(root, 'config'),
    cache: join(root, 'cache'),
    runtime: join(root, 'runtime'),
    desk: join(root, 'desk'),
    logs,
    openedUrls: join(root, 'opened-urls'),
  };
  for (const key of ['home', 'data', 'config', 'cache', 'runtime', 'desk', 'logs']) {
    mkdirSync(dirs[key], { recursive: true });
  }
  chmodSync(dirs.runtime, 0o700);
  return dirs;
}

export class Desktop {
  // `name` names the folder of this desktop's logs under the build's e2e-logs.
  static async start(name) {
    const desktop = new Desktop(name);
    try {
      await desktop.#start();
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(name) {
    this.marker = randomUUID();
    this.dirs = makeDirs(name);
    this.reaper = startReaper(this.marker, this.dirs.root);
    this.groups = [];
    installRecordingBrowser(this.dirs);
  }

  async #start() {
    const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0',
      `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp', '-noreset'], {
      env: this.env(), logPath: join(this.dirs.logs, 'xvfb.log'), extraFds: ['pipe'],
    });
    this.groups.push(xvfb);
    const number = await Promise.race([
      readDisplayNumber(xvfb.stdio[3]),
      xvfb.exited.then(() => { throw new Error('Xvfb ended at start'); }),
    ]);
    this.display = `:${number}`;
    const openbox = startGroup('openbox', ['--sm-disable'], {
      env: this.env(), logPath: join(this.dirs.logs, 'openbox.log'),
    });
    this.groups.push(openbox);
    await waitFor('openbox to manage the display', async () =>
      (await this.x('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).includes('window id'));
    await this.desk('init');
  }

  // The environment every program of this desktop runs with.
  env(extra = {}) {
    const base = {
      PATH: process.env.PATH,
      LANG: 'C.UTF-8',
      HOME: this.dirs.home,
      XDG_DATA_HOME: this.dirs.data,
      XDG_CONFIG_HOME: this.dirs.config,
      XDG_CACHE_HOME: this.dirs.cache,
      XDG_RUNTIME_DIR: this.dirs.runtime,
      SPARVEL_SIMDESK: this.dirs.desk,
      NO_AT_BRIDGE: '1',
      [MARKER_VARIABLE]: this.marker,
    };
    if (this.display) base.DISPLAY = this.display;
    return { ...base, ...extra };
  }

  x(command, args, timeoutMs) {
    return run(command, args, { env: this.env(), timeoutMs });
  }

  // sparvel-simdesk on this desktop's directory.
  desk(...args) {
    return run(paths.simdesk, args, { env: this.env(), timeoutMs: 30000 });
  }

  async deskState() {
    return JSON.parse(await this.desk('show'));
  }

  openedUrls() {
    if (!existsSync(this.dirs.openedUrls)) return [];
    return readFileSync(this.dirs.openedUrls, 'utf8').split('\n').filter(Boolean);
  }

  // Writes <screenshots>/<name>.png once the screen has stopped changing (two equal captures in a
  // row; not with `settle` false) and `painted(pixelAt)` holds: the web view paints a moment after
  // its document is ready.
  async screenshot(name, painted = () => true, { settle = true, timeoutMs = 20000 } = {}) {
    let previous = null;
    const raw = await waitFor(`the screen to settle for the screenshot ${name}`, async () => {
      const capture = await run('import', ['-window', 'root', '-depth', '8', 'rgb:-'],
        { env: this.env(), timeoutMs: 30000, binary: true });
      const pixelAt = (x, y) => {
        const at = (Math.round(y) * SCREEN.width + Math.round(x)) * 3;
        return [...capture.subarray(at, at + 3)];
      };
      const digest = createHash('sha1').update(capture).digest('hex');
      const settled = (!settle || digest === previous) && painted(pixelAt);
      previous = digest;
      return settled && capture;
    }, { timeoutMs, intervalMs: 50 });
    mkdirSync(paths.screenshots, { recursive: true });
    const file = join(paths.screenshots, `${name}.png`);
    await runWithInput('convert', ['-size', `${SCREEN.width}x${SCREEN.height}`, '-depth', '8',
      'rgb:-', file], raw, { env: this.env() });
    return file;
  }

  async stop() {
    for (const group of this.groups.reverse()) await endGroup(group);
    this.groups = [];
    await endMarked(this.marker);
    try {
      process.kill(this.reaper.pid);
    } catch {
      // It has ended already.
    }
    if (!process.env.SPARVEL_E2E_KEEP) rmSync(this.dirs.root, { recursive: true, force: true });
  }
}
