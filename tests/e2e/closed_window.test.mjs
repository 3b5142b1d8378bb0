// The window is ours alone: the shipped sparvel cannot be driven from outside, and the page cannot
// be sent elsewhere or offer a way back to anywhere.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { mkdtempSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { scenario } from './lib/scenario.mjs';
import { startGroup, endGroup, listeningPorts } from './lib/processes.mjs';
import { freePort, writeWrapper } from './lib/sparvel.mjs';
import { paths } from './lib/paths.mjs';
import { WebDriver } from './lib/webdriver.mjs';
import { throughout, waitFor } from './lib/wait.mjs';
import { closeHelp, screenOf } from './lib/checks.mjs';

const refusesConnections = (port) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1');
  socket.once('connect', () => {
    socket.destroy();
    resolve(false);
  });
  socket.once('error', (error) => resolve(error.code === 'ECONNREFUSED'));
});

// A web server on 127.0.0.1 that stands for another site and records every request it gets.
async function otherSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.end('<!doctype html><title>elsewhere</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close() };
}

scenario('the shipped sparvel opens no inspector port and cannot be driven, even when asked',
  async ({ desktop, launch }) => {
  // The test build, which every other scenario drives, listens where the driver asked it to.
  const driven = await launch();
  assert.notDeepEqual(listeningPorts(driven.pid), [], 'the test build listens for its driver');
  await driven.stop();

  // The shipped program, asked as WebKitWebDriver asks: it shows its window, and listens nowhere.
  const [inspector, httpInspector] = [await freePort(), await freePort()];
  const shipped = startGroup(paths.shipped, ['--automation'], {
    env: desktop.env({
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpInspector}`,
    }),
    logPath: join(desktop.dirs.logs, 'shipped.log'),
  });
  try {
    await waitFor('the shipped sparvel\'s window', async () => (await desktop.x('xdotool',
      ['search', '--onlyvisible', '--pid', String(shipped.pid)]).catch(() => '')).trim());
    assert.deepEqual(listeningPorts(shipped.pid), [], 'no port of its own');
    assert.ok(await refusesConnections(inspector), `nothing on ${inspector}`);
    assert.ok(await refusesConnections(httpInspector), `nothing on ${httpInspector}`);
  } finally {
    await endGroup(shipped);
  }

  // A real driver starts it and waits for it to connect, which it never does.
  const port = await freePort();
  const driverProcess = startGroup('/usr/bin/WebKitWebDriver', [`--port=${port}`], {
    env: desktop.env(), logPath: join(desktop.dirs.logs, 'driver.log'),
  });
  try {
    const driver = new WebDriver(port);
    await driver.waitReady();
    const runDir = mkdtempSync(join(desktop.dirs.root, 'shipped-'));
    let session = 'waiting';
    driver.newSession(writeWrapper(runDir, paths.shipped)).then(
      () => { session = 'driven'; }, () => { session = 'refused'; });
    const pid = await waitFor('the driver to start the shipped sparvel', () =>
      existsSync(join(runDir, 'pid')) && Number(readFileSync(join(runDir, 'pid'), 'utf8')));
    await waitFor('its window', async () => (await desktop.x('xdotool',
      ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => '')).trim());
    await throughout(1500, () => {
      assert.equal(session, 'waiting', 'no session');
      assert.deepEqual(listeningPorts(pid), [], 'still no port');
    });
  } finally {
    await endGroup(driverProcess);
  }
});

scenario('the page cannot send the window elsewhere, and a right click on the idle screen offers '
  + 'no way back', async ({ desktop, launch }) => {
  const site = await otherSite();
  try {
    const app = await launch();
    await closeHelp(app);
    await app.page('location.href = arguments[0]', `${site.url}/by-script`);
    await app.page(`const a = document.createElement('a'); a.href = arguments[0];
      document.body.append(a); a.click();`, `${site.url}/by-link`);
    await app.page('history.back()');
    await throughout(1000, async () => {
      assert.equal(await app.driver.request('GET', app.driver.sessionPath('/url')),
        'app://localhost/index.html');
      assert.equal(await screenOf(app), 'idle');
    });
    assert.deepEqual(await app.invoke('app.version'), { ok: true, value: '1.0.1' });
    assert.deepEqual(site.requests, [], 'the other site was never asked for a page');

    // Every item the web view offers on the page's background is a navigation item.
    await app.moveTo(await app.screenPoint(20, 200));
    await desktop.x('xdotool', ['click', '3']);
    await throughout(1000, async () => assert.deepEqual(await app.popups(), [], 'no menu'));
    assert.equal(await screenOf(app), 'idle');
  } finally {
    site.close();
  }
});
