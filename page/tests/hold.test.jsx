import { act, fireEvent } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  PLATFORMS,
  advance,
  deferred,
  enterLock,
  fake,
  fillPercent,
  mountApp,
  screenOf,
  settle,
  useFakeClock,
} from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const SHOW_MENU = 'set_menu_visible {"visible":true}';
const LEAVE = {
  windows: ['window.setSimpleFullscreen(false)', 'window.setAlwaysOnTop(false)', SHOW_MENU],
  linux: ['window.setFullscreen(false)', SHOW_MENU],
  mac: ['window.setSimpleFullscreen(false)', 'window.setAlwaysOnTop(false)'],
};
const refuse = () => Promise.reject('refused');

async function lockedApp(platform = 'windows') {
  const view = await mountApp(PLATFORMS[platform]);
  await enterLock(view.root);
  expect(screenOf(view.root)).toBe('locked');
  fake.log = [];
  return view;
}

describe('hold to exit', () => {
  useFakeClock();
  let frames;
  beforeEach(() => {
    frames = vi.spyOn(globalThis, 'requestAnimationFrame');
  });

  it('a press released within 250 ms requests no frame and leaves the bar empty', async () => {
    const { root } = await lockedApp();
    frames.mockClear();
    fireEvent.mouseDown(root);
    await advance(200);
    fireEvent.mouseUp(root);
    await advance(3000);
    expect(frames).not.toHaveBeenCalled();
    expect(fillPercent(root)).toBe(0);
    expect(fake.log).toEqual([]);
  });

  it.each([
    ['mouseup', 600, 'mouseUp'],
    ['mouseup', 2200, 'mouseUp'],
    ['mouseleave', 1250, 'mouseLeave'],
  ])('a %s %i ms into the press empties the bar and stops the fill', async (_, at, release) => {
    const { root } = await lockedApp();
    fireEvent.mouseDown(root, { button: 1 });
    await advance(at);
    expect(fillPercent(root)).toBeGreaterThan(0);
    expect(fillPercent(root)).toBeLessThan(100);
    fireEvent[release](root);
    expect(fillPercent(root)).toBe(0);
    frames.mockClear();
    await advance(5000);
    expect(frames).not.toHaveBeenCalled();
    expect(fillPercent(root)).toBe(0);
    expect(fake.log).toEqual([]);
    expect(screenOf(root)).toBe('locked');
  });

  it('fills linearly from the press after 250 ms and a new press starts from empty', async () => {
    const { root } = await lockedApp();
    fireEvent.mouseDown(root);
    await advance(240);
    expect(fillPercent(root)).toBe(0);
    await advance(1010);
    expect(fillPercent(root)).toBeGreaterThan(45);
    expect(fillPercent(root)).toBeLessThan(55);
    fireEvent.mouseUp(root);
    fireEvent.mouseDown(root);
    await advance(250 + 500);
    expect(fillPercent(root)).toBeGreaterThan(20);
    expect(fillPercent(root)).toBeLessThan(30);
  });

  it.each([
    ['windows', 2200, 2300],
    ['linux', 2200, 2300],
    ['mac', 1950, 2050],
  ])('on %s a press held to full leaves the lock window, unlocks and then shows idle', async (platform, before, after) => {
    const unlock = deferred();
    fake.answers.unlock = () => unlock.promise;
    const { root } = await lockedApp(platform);
    fireEvent.mouseDown(root);
    await advance(before);
    expect(fillPercent(root)).toBeLessThan(100);
    expect(fake.log).toEqual([]);
    await advance(after - before);
    expect(fake.log).toEqual([...LEAVE[platform], 'unlock']);
    expect(fillPercent(root)).toBe(100);
    expect(screenOf(root)).toBe('locked');
    frames.mockClear();
    await advance(500);
    expect(frames).not.toHaveBeenCalled();
    await act(async () => unlock.resolve(null));
    expect(screenOf(root)).toBe('idle');
  });

  it('on macOS the fill starts at the press itself', async () => {
    const { root } = await lockedApp('mac');
    fireEvent.mouseDown(root);
    await advance(120);
    expect(fillPercent(root)).toBeGreaterThan(0);
  });

  it('a release after the bar is full empties it but does not stop the leaving', async () => {
    const unlock = deferred();
    fake.answers.unlock = () => unlock.promise;
    const { root } = await lockedApp();
    fireEvent.mouseDown(root);
    await advance(2300);
    fireEvent.mouseUp(root);
    expect(fillPercent(root)).toBe(0);
    await act(async () => unlock.resolve(null));
    expect(fake.log).toEqual([...LEAVE.windows, 'unlock']);
    expect(screenOf(root)).toBe('idle');
  });

  it('a press while the lock is being left does not go on once the page is idle', async () => {
    const unlock = deferred();
    fake.answers.unlock = () => unlock.promise;
    const { root } = await lockedApp();
    fireEvent.mouseDown(root);
    await advance(2300);
    fireEvent.mouseUp(root);
    fireEvent.mouseDown(root);
    await advance(100);
    await act(async () => unlock.resolve(null));
    expect(screenOf(root)).toBe('idle');
    frames.mockClear();
    await advance(5000);
    expect(frames).not.toHaveBeenCalled();
    expect(fake.log).toEqual([...LEAVE.windows, 'unlock']);
  });

  it.each([
    ['leaveLockWindow', 'window.setAlwaysOnTop', ['window.setSimpleFullscreen(false)', 'window.setAlwaysOnTop(false)']],
    ['unlock', 'unlock', [...LEAVE.windows, 'unlock']],
  ])('a failing %s keeps the lock with the bar full until a new hold succeeds', async (_, failing, log) => {
    const { root } = await lockedApp();
    fake.answers[failing] = refuse;
    fireEvent.mouseDown(root);
    await advance(2300);
    expect(fake.log).toEqual(log);
    expect(screenOf(root)).toBe('locked');
    expect(fillPercent(root)).toBe(100);

    delete fake.answers[failing];
    fake.log = [];
    fireEvent.mouseDown(root);
    expect(fillPercent(root)).toBe(0);
    await advance(2300);
    expect(fake.log).toEqual([...LEAVE.windows, 'unlock']);
    expect(screenOf(root)).toBe('idle');
  });

  it('a second press during a hold keeps it running and one release still stops it', async () => {
    const { root } = await lockedApp();
    fireEvent.mouseDown(root, { button: 0 });
    await advance(100);
    fireEvent.mouseDown(root, { button: 2 });
    await advance(1150);
    const filled = fillPercent(root);
    expect(filled).toBeGreaterThan(45);
    fireEvent.mouseDown(root, { button: 0 });
    await advance(100);
    expect(fillPercent(root)).toBeGreaterThan(filled);
    fireEvent.mouseUp(root);
    await advance(3000);
    expect(fillPercent(root)).toBe(0);
    expect(fake.log).toEqual([]);
  });

  it('presses while idle start nothing', async () => {
    const { root } = await mountApp(PLATFORMS.windows);
    frames.mockClear();
    fireEvent.mouseDown(root);
    await advance(3000);
    expect(frames).not.toHaveBeenCalled();
    expect(fake.log).toEqual([]);
  });
});

describe('"auto-unlock"', () => {
  useFakeClock();
  let frames;
  beforeEach(() => {
    frames = vi.spyOn(globalThis, 'requestAnimationFrame');
  });

  const emitAutoUnlock = () => act(async () => fake.emit('auto-unlock'));
  const AUTO_UNLOCK = [...LEAVE.windows, 'window.center()', 'unlock'];

  it('during a fill empties the bar at once, leaves the lock and shows idle once unlock answers', async () => {
    const unlock = deferred();
    fake.answers.unlock = () => unlock.promise;
    const { root } = await lockedApp();
    fireEvent.mouseDown(root);
    await advance(1000);
    expect(fillPercent(root)).toBeGreaterThan(0);
    act(() => fake.emit('auto-unlock'));
    expect(fillPercent(root)).toBe(0);
    await settle();
    expect(fake.log).toEqual(AUTO_UNLOCK);
    expect(screenOf(root)).toBe('locked');
    await act(async () => unlock.resolve(null));
    expect(screenOf(root)).toBe('idle');
    frames.mockClear();
    await advance(5000);
    expect(frames).not.toHaveBeenCalled();
    expect(fake.log).toEqual(AUTO_UNLOCK);
  });

  it('during a pending start keeps the fill from ever starting', async () => {
    const { root } = await lockedApp();
    fireEvent.mouseDown(root);
    await advance(100);
    frames.mockClear();
    await emitAutoUnlock();
    await advance(5000);
    expect(frames).not.toHaveBeenCalled();
    expect(fake.log).toEqual(AUTO_UNLOCK);
    expect(screenOf(root)).toBe('idle');
  });

  it.each([
    ['windows', AUTO_UNLOCK],
    ['linux', [...LEAVE.linux, 'window.center()', 'unlock']],
    ['mac', [...LEAVE.mac, 'window.center()', 'unlock']],
  ])('while idle on %s still centres and unlocks, and stays idle', async (platform, log) => {
    const { root } = await mountApp(PLATFORMS[platform]);
    await emitAutoUnlock();
    expect(fake.log).toEqual(log);
    expect(screenOf(root)).toBe('idle');
  });

  it.each([
    ['window.setSimpleFullscreen', ['window.setSimpleFullscreen(false)', 'window.center()', 'unlock']],
    ['set_menu_visible', AUTO_UNLOCK],
    ['window.center', AUTO_UNLOCK],
    ['unlock', AUTO_UNLOCK],
  ])('with a failing %s still sends what follows and ends idle', async (failing, log) => {
    const { root } = await lockedApp();
    fake.answers[failing] = refuse;
    await emitAutoUnlock();
    expect(fake.log).toEqual(log);
    expect(screenOf(root)).toBe('idle');
  });

  it('sends unlock without waiting for the centring', async () => {
    fake.answers['window.center'] = () => new Promise(() => {});
    const { root } = await lockedApp();
    await emitAutoUnlock();
    expect(fake.log).toEqual(AUTO_UNLOCK);
    expect(screenOf(root)).toBe('idle');
  });

  it('waits for each leaving step before the next', async () => {
    await lockedApp();
    const step = deferred();
    fake.answers['window.setAlwaysOnTop'] = () => step.promise;
    await emitAutoUnlock();
    expect(fake.log).toEqual(['window.setSimpleFullscreen(false)', 'window.setAlwaysOnTop(false)']);
    await act(async () => step.resolve(null));
    expect(fake.log).toEqual(AUTO_UNLOCK);
  });

  it('leaves the permission screen as it is', async () => {
    fake.answers.lock = 'denied';
    const { root } = await mountApp(PLATFORMS.mac);
    await enterLock(root);
    fake.log = [];
    await emitAutoUnlock();
    expect(fake.log).toEqual([...LEAVE.mac, 'window.center()', 'unlock']);
    expect(screenOf(root)).toBe('permission');
  });
});
