import { act, fireEvent } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PLATFORMS, advance, enterLock, fake, mountApp, useFakeClock } from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const pills = (root) =>
  [...root.querySelectorAll('.diag-stack > div')].map((el) => `${el.className}: ${el.textContent}`);
const hookKey = (vk, down = true) => act(() => fake.emit('hook-key', { vk, down }));

async function diagApp(platform = 'windows', { locked = true } = {}) {
  const view = await mountApp(PLATFORMS[platform], { diag: true });
  if (locked) await enterLock(view.root);
  return view;
}

describe('diagnostic pills', () => {
  useFakeClock();

  it.each([
    [' ', 'Space'],
    ['a', 'A'],
    ['Escape', 'Escape'],
    ['Enter', 'Enter'],
    ['F5', 'F5'],
    ['ArrowUp', 'ArrowUp'],
    ['7', '7'],
    ['é', 'É'],
    ['😀', '😀'],
  ])('a key %j pressed in the locked page shows %j', async (key, label) => {
    const { root } = await diagApp();
    fireEvent.keyDown(window, { key });
    expect(pills(root)).toEqual([`diag-pill key: ${label}`]);
  });

  it.each([
    ['windows', 13, 'vk 0x0d'],
    ['windows', 0x1b, 'vk 0x1b'],
    ['windows', 173, 'vk 0xad'],
    ['windows', 65, 'vk 0x41'],
    ['windows', 9, 'vk 0x09'],
    ['linux', 13, 'vk 0x0d'],
    ['mac', 13, 'kc 13'],
  ])('on %s a "hook-key" press of %i shows %j', async (platform, vk, label) => {
    const { root } = await diagApp(platform);
    hookKey(vk);
    expect(pills(root)).toEqual([`diag-pill hook: ${label}`]);
  });

  it('"hook-key" presses show while idle too, and releases add nothing', async () => {
    const { root } = await diagApp('windows', { locked: false });
    hookKey(65, false);
    expect(root.querySelector('.diag-stack')).toBeNull();
    hookKey(65);
    expect(pills(root)).toEqual(['diag-pill hook: vk 0x41']);
  });

  it('nine presses within 2 s keep eight pills, each leaving 2 s after it came', async () => {
    const { root } = await diagApp();
    const letters = 'ABCDEFGHI'.split('');
    for (const [i, letter] of letters.entries()) {
      if (i > 0) await advance(100);
      fireEvent.keyDown(window, { key: letter.toLowerCase() });
    }
    expect(pills(root)).toEqual(letters.slice(1).map((l) => `diag-pill key: ${l}`));
    const third = root.querySelector('.diag-stack > div:nth-child(2)');
    expect(third.textContent).toBe('C');

    // Now 800 ms after the first press; the pill of press i leaves at 2000 + 100 i ms.
    await advance(2000 + 100 - 800 - 1);
    expect(pills(root)).toHaveLength(8);
    for (let remaining = 7; remaining >= 0; remaining -= 1) {
      await advance(1);
      expect(pills(root)).toHaveLength(remaining);
      if (remaining === 7) expect(root.querySelector('.diag-stack > div')).toBe(third);
      if (remaining > 0) await advance(99);
    }
    expect(root.querySelector('.diag-stack')).toBeNull();
  });

  it('puts the stack right after the checklist', async () => {
    const { root } = await diagApp();
    hookKey(65);
    expect([...root.children].map((el) => el.className)).toEqual([
      'title',
      'checklist',
      'diag-stack',
      'exit-hint',
    ]);
  });

  it('shows "focus lost" and page keys only while locked', async () => {
    const { root } = await diagApp('windows', { locked: false });
    fireEvent.blur(window);
    fireEvent.keyDown(window, { key: 'a' });
    expect(root.querySelector('.diag-stack')).toBeNull();

    await enterLock(root);
    fireEvent.blur(window);
    expect(pills(root)).toEqual(['diag-pill focus: focus lost']);

    await act(async () => fake.emit('auto-unlock'));
    await advance(2000);
    fireEvent.blur(window);
    fireEvent.keyDown(window, { key: 'a' });
    expect(root.querySelector('.diag-stack')).toBeNull();
  });

  it('outside diagnostic mode registers no key, blur or "hook-key" listener', async () => {
    const added = vi.spyOn(window, 'addEventListener');
    const { root } = await mountApp(PLATFORMS.windows, { diag: false });
    await enterLock(root);
    fireEvent.keyDown(window, { key: 'a' });
    fireEvent.blur(window);
    const events = added.mock.calls.map(([event]) => event);
    expect(events).not.toContain('keydown');
    expect(events).not.toContain('blur');
    expect(fake.active('hook-key')).toBe(0);
    expect(root.querySelector('.diag-stack')).toBeNull();
  });
});
