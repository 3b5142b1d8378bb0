import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PLATFORMS, deferred, fake, loadApp, settle, useFakeClock } from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const PAGE_EVENTS = ['show-help', 'show-about', 'auto-unlock'];

describe('start-up', () => {
  useFakeClock();

  it('sends its requests in order without waiting for answers', async () => {
    fake.listenGate = new Promise(() => {});
    fake.answers.getVersion = () => new Promise(() => {});
    const App = await loadApp(PLATFORMS.windows);
    render(<App />);
    expect(fake.log).toEqual([
      'listen show-help',
      'listen show-about',
      'getVersion',
      'listen auto-unlock',
      'is_diag_mode',
    ]);
  });

  it.each([
    ['true', true, true],
    ['false', false, false],
    ['the string "true"', 'true', false],
    ['a failure', () => Promise.reject('refused'), false],
  ])('is_diag_mode answering %s decides whether "hook-key" is listened to', async (_, answer, listens) => {
    fake.answers.is_diag_mode = answer;
    const App = await loadApp(PLATFORMS.windows);
    render(<App />);
    await settle();
    expect(fake.log.includes('listen hook-key')).toBe(listens);
    expect(fake.active('hook-key')).toBe(listens ? 1 : 0);
  });

  it.each([
    ['registrations that finish at once', false],
    ['registrations that finish after the strict-mode remount', true],
  ])('strict mode leaves one listener per event with %s', async (_, gated) => {
    fake.answers.is_diag_mode = true;
    const gate = deferred();
    if (gated) fake.listenGate = gate.promise;
    document.body.innerHTML = '<div id="root"></div>';
    setPlatformAndReset();
    await act(() => import('../src/main.jsx'));
    gate.resolve();
    await settle();
    for (const event of [...PAGE_EVENTS, 'hook-key']) expect(fake.active(event)).toBe(1);
    expect(document.querySelector('#root .title').textContent).toBe('Sparvel');

    window.localStorage.setItem('help-seen', '1');
    act(() => fake.emit('show-about'));
    expect(document.querySelectorAll('#root .about-overlay')).toHaveLength(1);
  });

  it.each([
    ['after the registrations have finished', false],
    ['before the registrations have finished', true],
  ])('an unmount %s leaves no listener behind', async (_, gated) => {
    fake.answers.is_diag_mode = true;
    const gate = deferred();
    if (gated) fake.listenGate = gate.promise;
    const App = await loadApp(PLATFORMS.windows);
    const view = render(<App />);
    await settle();
    expect(fake.log).toContain('listen hook-key');
    view.unmount();
    gate.resolve();
    await settle();
    for (const event of [...PAGE_EVENTS, 'hook-key']) expect(fake.active(event)).toBe(0);
  });
});

function setPlatformAndReset() {
  Object.defineProperty(window.navigator, 'platform', { value: PLATFORMS.windows, configurable: true });
  vi.resetModules();
}
