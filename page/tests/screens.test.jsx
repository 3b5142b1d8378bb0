import { fireEvent } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PLATFORMS, enterLock, fake, mountApp, screenOf, settle, useFakeClock } from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const childClasses = (root) => [...root.children].map((el) => `${el.tagName.toLowerCase()}.${el.className}`);

const CHECKLIST = ['Keyboard disabled', 'Cursor hidden', 'Clicking disabled', 'Long-press power button still works'];
const MAC_CHECKLIST = ['Keyboard disabled', 'Touch Bar hidden', 'Clicking disabled', 'Long-press power button still works'];

describe('idle screen', () => {
  useFakeClock();
  afterEach(() => vi.unstubAllEnvs());

  it.each([
    ['windows', 'Tip: enable Fn Lock (Fn + Esc) for full F-row blocking.'],
    ['linux', 'Tip: enable Fn Lock for full F-row blocking.'],
    ['mac', null],
    ['other', null],
  ])('on %s shows the Enter button and the tip %j', async (platform, tip) => {
    const { root } = await mountApp(PLATFORMS[platform]);
    expect(root.className).toBe('container');
    const expected = ['h1.title', 'div.start-panel'];
    if (tip) expected.push('p.fn-lock-hint');
    expect(childClasses(root)).toEqual(expected);
    expect(root.querySelector('h1').textContent).toBe('Sparvel');
    const button = root.querySelector('.start-panel > button.cta-button');
    expect(button.innerHTML).toBe('<span class="label">Enter Sparvel</span>');
    if (tip) {
      const hint = root.querySelector('.fn-lock-hint');
      expect(hint.textContent).toBe(tip);
      const link = hint.querySelector('a.hint-link');
      expect(link.textContent).toBe('Fn Lock');
      expect(link.hasAttribute('href')).toBe(false);
    }
  });

  it.each([
    ['windows', 'https://sparvel.app', 'https://sparvel.app/support#fn-lock-win'],
    ['linux', 'https://sparvel.app', 'https://sparvel.app/support#fn-lock-linux'],
    ['windows', 'https://help.example.org', 'https://help.example.org/support#fn-lock-win'],
  ])('the Fn Lock link on %s with site %j opens %s', async (platform, site, url) => {
    vi.stubEnv('VITE_SUPPORT_SITE', site);
    fake.answers.open_url = () => new Promise(() => {});
    const { root } = await mountApp(PLATFORMS[platform]);
    fireEvent.click(root.querySelector('.hint-link'));
    expect(fake.log).toEqual([`open_url ${JSON.stringify({ url })}`]);
  });

  it('a failing open_url leaves the page as it was', async () => {
    fake.answers.open_url = () => Promise.reject('no handler');
    const { root } = await mountApp(PLATFORMS.windows);
    fireEvent.click(root.querySelector('.hint-link'));
    await settle();
    expect(screenOf(root)).toBe('idle');
  });

  it('keeps the browser context menu while idle', async () => {
    const { root } = await mountApp(PLATFORMS.windows);
    expect(fireEvent.contextMenu(root)).toBe(true);
  });
});

describe('locked screen', () => {
  useFakeClock();

  it.each([
    ['windows', CHECKLIST],
    ['linux', CHECKLIST],
    ['other', CHECKLIST],
    ['mac', MAC_CHECKLIST],
  ])('on %s shows the checklist and the empty exit bar', async (platform, labels) => {
    const { root } = await mountApp(PLATFORMS[platform]);
    await enterLock(root);
    expect(root.className).toBe('container locked');
    expect(childClasses(root)).toEqual(['h1.title', 'ul.checklist', 'div.exit-hint']);
    const items = [...root.querySelectorAll('.checklist > li')];
    expect(items.map((li) => li.className)).toEqual(Array(4).fill('checklist-item active'));
    expect(items.map((li) => li.innerHTML)).toEqual(
      labels.map((label) => `<span class="icon"><span class="icon-dot"></span></span><span>${label}</span>`),
    );
    expect(root.querySelector('.exit-hint').innerHTML).toBe(
      '<span class="fill" style="width: 0%;"></span><span class="label">Long Press To Exit</span>',
    );
  });

  it('opens no context menu anywhere on the page', async () => {
    const { root } = await mountApp(PLATFORMS.windows);
    await enterLock(root);
    expect(fireEvent.contextMenu(root)).toBe(false);
    expect(fireEvent.contextMenu(root.querySelector('.checklist-item'))).toBe(false);
  });
});

describe('permission screen', () => {
  useFakeClock();

  it.each(['linux', 'mac'])('on %s shows the message and Open Settings', async (platform) => {
    fake.answers.lock = 'denied';
    const { root } = await mountApp(PLATFORMS[platform]);
    await enterLock(root);
    expect(root.className).toBe('container');
    expect(childClasses(root)).toEqual(['h1.title', 'p.permission-msg', 'button.cta-button']);
    expect(root.querySelector('.permission-msg').textContent).toBe('Accessibility permission is required.');
    expect(root.querySelector('button').innerHTML).toBe('<span class="label">Open Settings</span>');
  });

  it.each([
    ['answered', () => null],
    ['failing', () => Promise.reject('no settings')],
  ])('Open Settings sends open_accessibility_settings (%s) and stays', async (_, answer) => {
    fake.answers.lock = 'denied';
    fake.answers.open_accessibility_settings = answer;
    const { root } = await mountApp(PLATFORMS.mac);
    await enterLock(root);
    fake.log = [];
    fireEvent.click(root.querySelector('button'));
    await settle();
    expect(fake.log).toEqual(['open_accessibility_settings']);
    expect(screenOf(root)).toBe('permission');
  });
});
