import { act, fireEvent } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PLATFORMS, deferred, fake, mountApp, settle, useFakeClock } from './harness.jsx';

vi.mock('../src/toolkit', () => import('./fakeToolkit.js'));

const helpOverlay = (root) => root.querySelector(':scope > .help-overlay');
const aboutOverlay = (root) => root.querySelector(':scope > .about-overlay');

describe('help overlay', () => {
  useFakeClock();

  it.each([
    ['absent', true, null],
    ['empty', true, ''],
    ['"0"', false, '0'],
    ['"1"', false, '1'],
  ])('with "help-seen" %s the help shows: %s', async (_, shown, stored) => {
    if (stored === null) window.localStorage.removeItem('help-seen');
    const { root } = await mountApp(PLATFORMS.windows, { helpSeen: stored });
    expect(Boolean(helpOverlay(root))).toBe(shown);
  });

  it('holds the heading, the three steps and "Got It"', async () => {
    const { root } = await mountApp(PLATFORMS.windows, { helpSeen: '' });
    const dialog = helpOverlay(root).querySelector(':scope > .help-dialog');
    expect([...dialog.children].map((el) => el.tagName.toLowerCase())).toEqual(['h2', 'ol', 'button']);
    expect(dialog.querySelector('h2').textContent).toBe('How to Use');
    expect([...dialog.querySelectorAll('ol > li')].map((li) => li.textContent)).toEqual([
      'Press the button to start.',
      'Clean your keyboard, trackpad, and screen.',
      'Hold down to stop.',
    ]);
    expect(dialog.querySelector('button').className).toBe('cta-button');
    expect(dialog.querySelector('button').innerHTML).toBe('<span class="label">Got It</span>');
  });

  it.each([
    ['"Got It"', (root) => helpOverlay(root).querySelector('button')],
    ['the backdrop', (root) => helpOverlay(root)],
  ])('closing with %s marks the help as seen for later starts', async (_, target) => {
    const first = await mountApp(PLATFORMS.windows, { helpSeen: null });
    fireEvent.click(target(first.root));
    expect(helpOverlay(first.root)).toBeNull();
    expect(window.localStorage.getItem('help-seen')).toBe('1');
    first.unmount();

    const second = await mountApp(PLATFORMS.windows, { helpSeen: null });
    expect(helpOverlay(second.root)).toBeNull();
    act(() => fake.emit('show-help'));
    expect(helpOverlay(second.root)).not.toBeNull();
  });

  it('"show-help" while it is open keeps one overlay', async () => {
    const { root } = await mountApp(PLATFORMS.windows, { helpSeen: '' });
    act(() => fake.emit('show-help'));
    expect(root.querySelectorAll('.help-overlay')).toHaveLength(1);
  });

  it.each([
    ['help', '', 'show-help', helpOverlay, '.help-dialog h2'],
    ['about', '1', 'show-about', aboutOverlay, '.about-title'],
  ])('a click inside the %s panel leaves it open', async (_, helpSeen, event, overlay, inside) => {
    const { root } = await mountApp(PLATFORMS.windows, { helpSeen });
    act(() => fake.emit(event));
    fireEvent.click(root.querySelector(inside));
    expect(overlay(root)).not.toBeNull();
  });
});

describe('about overlay', () => {
  useFakeClock();

  it('opens on "show-about", shows icon, name, version and copyright, and closes on the backdrop', async () => {
    fake.answers.getVersion = '1.0.1';
    const { root } = await mountApp(PLATFORMS.windows);
    expect(aboutOverlay(root)).toBeNull();
    act(() => fake.emit('show-about'));
    const dialog = aboutOverlay(root).querySelector(':scope > .about-dialog');
    expect([...dialog.children].map((el) => `${el.tagName.toLowerCase()}.${el.className}`)).toEqual([
      'img.about-icon',
      'div.about-title',
      'p.about-version',
      'p.about-copyright',
    ]);
    const icon = dialog.querySelector('img');
    expect(icon.getAttribute('alt')).toBe('Sparvel');
    expect(icon.getAttribute('src')).toMatch(/128x128@2x.*\.png$/);
    expect(dialog.querySelector('.about-title').textContent).toBe('Sparvel');
    expect(dialog.querySelector('.about-version').textContent).toBe('Version 1.0.1');
    expect(dialog.querySelector('.about-copyright').textContent).toBe('© 2026 Sparvel');

    fireEvent.click(aboutOverlay(root));
    expect(aboutOverlay(root)).toBeNull();
  });

  it('"show-about" before the version arrives shows "Version " and then the version', async () => {
    const version = deferred();
    fake.answers.getVersion = () => version.promise;
    const { root } = await mountApp(PLATFORMS.windows);
    act(() => fake.emit('show-about'));
    expect(root.querySelector('.about-version').textContent).toBe('Version ');
    await act(async () => version.resolve('2.3.4'));
    expect(root.querySelector('.about-version').textContent).toBe('Version 2.3.4');
  });

  it('a failing version request leaves "Version "', async () => {
    fake.answers.getVersion = () => Promise.reject('no version');
    const { root } = await mountApp(PLATFORMS.windows);
    act(() => fake.emit('show-about'));
    await settle();
    expect(root.querySelector('.about-version').textContent).toBe('Version ');
  });

  it('with both overlays open the about overlay comes after the help overlay', async () => {
    const { root } = await mountApp(PLATFORMS.windows, { helpSeen: '' });
    act(() => fake.emit('show-about'));
    const classes = [...root.children].map((el) => el.className);
    expect(classes.indexOf('about-overlay')).toBe(classes.indexOf('help-overlay') + 1);
    fireEvent.click(aboutOverlay(root));
    expect(helpOverlay(root)).not.toBeNull();
  });
});
