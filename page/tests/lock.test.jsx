import { fireEvent } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import {
  PLATFORMS,
  advance,
  enterButton,
  enterLock,
  fake,
  mountApp,
  screenOf,
  settle,
  useFakeClock,
} from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const HIDE_MENU = 'set_menu_visible {"visible":false}';
const SHOW_MENU = 'set_menu_visible {"visible":true}';
const refuse = () => Promise.reject('refused');

describe('enterLock', () => {
  useFakeClock();

  it.each([
    ['windows', ['lock'], ['lock', HIDE_MENU, 'window.setAlwaysOnTop(true)', 'window.setSimpleFullscreen(true)']],
    ['linux', ['window.setFullscreen(true)', HIDE_MENU, 'lock'], ['window.setFullscreen(true)', HIDE_MENU, 'lock']],
    ['mac', ['lock'], ['lock', 'window.setAlwaysOnTop(true)', 'window.setSimpleFullscreen(true)']],
    ['other', ['lock'], ['lock', 'window.setAlwaysOnTop(true)', 'window.setSimpleFullscreen(true)']],
  ])('on %s sends %j, then in the next frame %j', async (platform, beforeFrame, afterFrame) => {
    const { root } = await mountApp(PLATFORMS[platform]);
    fireEvent.click(enterButton(root));
    await settle();
    expect(fake.log).toEqual(beforeFrame);
    expect(screenOf(root)).toBe('locked');
    await advance(20);
    expect(fake.log).toEqual(afterFrame);
    expect(screenOf(root)).toBe('locked');
  });

  it.each([
    ['windows', 'set_menu_visible', ['lock', HIDE_MENU], 'locked'],
    ['windows', 'window.setAlwaysOnTop', ['lock', HIDE_MENU, 'window.setAlwaysOnTop(true)'], 'locked'],
    ['mac', 'window.setAlwaysOnTop', ['lock', 'window.setAlwaysOnTop(true)'], 'locked'],
    ['linux', 'window.setFullscreen', ['window.setFullscreen(true)'], 'idle'],
    ['linux', 'set_menu_visible', ['window.setFullscreen(true)', HIDE_MENU], 'idle'],
    ['windows', 'lock', ['lock'], 'idle'],
    ['linux', 'lock', ['window.setFullscreen(true)', HIDE_MENU, 'lock', 'window.setFullscreen(false)', SHOW_MENU], 'idle'],
  ])('on %s a failing %s stops after %j and leaves the %s screen', async (platform, failing, log, screen) => {
    fake.answers[failing] = refuse;
    const { root } = await mountApp(PLATFORMS[platform]);
    await enterLock(root);
    await advance(100);
    expect(fake.log).toEqual(log);
    expect(screenOf(root)).toBe(screen);
  });

  it.each([
    ['windows', 'denied', ['lock']],
    ['windows', 'OK', ['lock']],
    ['windows', null, ['lock']],
    ['mac', true, ['lock']],
    ['other', 'denied', ['lock']],
    ['linux', 'denied', ['window.setFullscreen(true)', HIDE_MENU, 'lock', 'window.setFullscreen(false)', SHOW_MENU]],
  ])('on %s a lock answered %j shows the permission screen after %j', async (platform, answer, log) => {
    fake.answers.lock = answer;
    const { root } = await mountApp(PLATFORMS[platform]);
    await enterLock(root);
    await advance(100);
    expect(fake.log).toEqual(log);
    expect(screenOf(root)).toBe('permission');
  });

  it.each([
    ['answered "denied"', 'denied'],
    ['rejected', refuse],
  ])('on linux a failing leave after a lock %s keeps the idle screen', async (_, answer) => {
    fake.answers.lock = answer;
    fake.answers['window.setFullscreen'] = ([on]) => (on ? null : refuse());
    const { root } = await mountApp(PLATFORMS.linux);
    await enterLock(root);
    await advance(100);
    expect(fake.log).toEqual(['window.setFullscreen(true)', HIDE_MENU, 'lock', 'window.setFullscreen(false)']);
    expect(screenOf(root)).toBe('idle');
  });

  it('a second click before the answer locks once more with the same result', async () => {
    const pending = [];
    fake.answers.lock = () => new Promise((resolve) => pending.push(resolve));
    const { root } = await mountApp(PLATFORMS.windows);
    fireEvent.click(enterButton(root));
    fireEvent.click(enterButton(root));
    await settle();
    expect(fake.log).toEqual(['lock', 'lock']);
    pending.forEach((resolve) => resolve('ok'));
    await advance(20);
    const steps = [HIDE_MENU, 'window.setAlwaysOnTop(true)', 'window.setSimpleFullscreen(true)'];
    expect([...fake.log].sort()).toEqual(['lock', 'lock', ...steps, ...steps].sort());
    expect(screenOf(root)).toBe('locked');
  });
});

describe('permission retry on focus', () => {
  useFakeClock();

  // Each lock takes the next answer of the queue; a function stands for a failure.
  function answerLocksWith(queue) {
    fake.answers.lock = () => {
      const next = queue.shift();
      return typeof next === 'function' ? next() : next;
    };
  }

  it.each([
    ['linux', ['window.setFullscreen(true)', HIDE_MENU]],
    ['mac', ['window.setAlwaysOnTop(true)', 'window.setSimpleFullscreen(true)']],
  ])('on %s sends lock on each focus until it is answered "ok"', async (platform, windowSteps) => {
    answerLocksWith(['denied', 'denied', refuse, 'ok']);
    const { root } = await mountApp(PLATFORMS[platform]);
    await enterLock(root);
    expect(screenOf(root)).toBe('permission');
    fake.log = [];

    for (const screen of ['permission', 'permission', 'locked']) {
      fireEvent.focus(window);
      await settle();
      expect(screenOf(root)).toBe(screen);
    }
    expect(fake.log).toEqual(['lock', 'lock', 'lock']);
    await advance(20);
    expect(fake.log).toEqual(['lock', 'lock', 'lock', ...windowSteps]);

    fireEvent.focus(window);
    await settle();
    expect(fake.log).toEqual(['lock', 'lock', 'lock', ...windowSteps]);
  });

  it('a focus while idle sends nothing', async () => {
    const { root } = await mountApp(PLATFORMS.linux);
    fireEvent.focus(window);
    await settle();
    expect(fake.log).toEqual([]);
    expect(screenOf(root)).toBe('idle');
  });
});
