// A small W3C WebDriver client for WebKitWebDriver over the built-in fetch.
import { waitFor } from './wait.mjs';

export class WebDriverError extends Error {}

export class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
    this.sessionId = null;
  }

  async request(method, path, body, timeoutMs = 60000) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const text = await response.text();
    let answer;
    try {
      answer = JSON.parse(text);
    } catch {
      throw new WebDriverError(`${method} ${path}: HTTP ${response.status}, not JSON: ${text}`);
    }
    const value = answer.value;
    if (!response.ok) {
      throw new WebDriverError(`${method} ${path}: ${value?.error}: ${value?.message}`);
    }
    return value;
  }

  waitReady(timeoutMs = 20000) {
    return waitFor('WebKitWebDriver to answer /status', async () => {
      const status = await this.request('GET', '/status', undefined, 2000);
      return status && status.ready !== false;
    }, { timeoutMs });
  }

  // The driver starts `binary` itself with these arguments and an inspector address in its
  // environment; a program built with automation then lets it drive the web view.
  async newSession(binary) {
    const capabilities = {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
    };
    const value = await this.request('POST', '/session', { capabilities }, 90000);
    this.sessionId = value.sessionId;
    return value;
  }

  sessionPath(path) {
    if (!this.sessionId) throw new WebDriverError('no session');
    return `/session/${this.sessionId}${path}`;
  }

  // Runs a function body in the page; its return value (a promise is awaited) comes back as JSON.
  execute(script, ...args) {
    return this.request('POST', this.sessionPath('/execute/sync'), { script, args });
  }

  // Runs a body that calls its last argument with the result; for promises of the page's APIs.
  executeAsync(script, ...args) {
    return this.request('POST', this.sessionPath('/execute/async'), { script, args });
  }

  async setScriptTimeout(ms) {
    await this.request('POST', this.sessionPath('/timeouts'), { script: ms });
  }

  async deleteSession() {
    if (!this.sessionId) return;
    const path = this.sessionPath('');
    this.sessionId = null;
    await this.request('DELETE', path, undefined, 20000).catch(() => {});
  }
}
