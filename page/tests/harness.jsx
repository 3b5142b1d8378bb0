import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { fake } from './fakeToolkit.js';

export { fake };

export const PLATFORMS = {
  windows: 'Win32',
  linux: 'Linux x86_64',
  mac: 'MacIntel',
  other: 'FreeBSD amd64',
};

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function setPlatform(name) {
  Object.defineProperty(window.navigator, 'platform', { value: name, configurable: true });
}

// The platform flags are fixed when the page's modules load, so each platform loads them afresh.
export async function loadApp(platform = PLATFORMS.windows) {
  setPlatform(platform);
  vi.resetModules();
  return (await import('../src/App.jsx')).default;
}

// Lets pending answers, timers due now and React's updates run.
export const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

export const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));

export async function mountApp(platform, { diag = false, helpSeen = '1' } = {}) {
  if (helpSeen !== null) window.localStorage.setItem('help-seen', helpSeen);
  fake.answers.is_diag_mode = diag;
  const App = await loadApp(platform);
  const view = render(<App />);
  await settle();
  fake.log = [];
  return { ...view, root: view.container.firstChild };
}

export function useFakeClock() {
  beforeEach(() => {
    fake.reset();
    window.localStorage.clear();
    vi.useFakeTimers({
      toFake: [
        'setTimeout',
        'clearTimeout',
        'setInterval',
        'clearInterval',
        'Date',
        'requestAnimationFrame',
        'cancelAnimationFrame',
      ],
    });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });
}

export const enterButton = (root) => root.querySelector('.start-panel .cta-button');

// Clicks "Enter Sparvel" and lets the answer and the window changes of the next frame run.
export async function enterLock(root) {
  fireEvent.click(enterButton(root));
  await settle();
  await advance(20);
}

export const fillPercent = (root) =>
  parseFloat(root.querySelector('.exit-hint .fill').style.width);

export const screenOf = (root) => {
  if (root.querySelector('.permission-msg')) return 'permission';
  if (root.querySelector('.exit-hint')) return 'locked';
  if (root.querySelector('.start-panel')) return 'idle';
  return 'none';
};
