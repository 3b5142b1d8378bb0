import { platformName } from './platform.js';

// Label of a key pressed in the page: the space bar spelled out, single characters upper-cased,
// named keys ("Enter", "F5", "ArrowUp") as the browser names them.
export function domKeyLabel(event) {
  const { key } = event;
  if (key === ' ') return 'Space';
  if (key.length === 1) return key.toUpperCase();
  return key;
}

// Label of a key reported by the agent: a Windows virtual-key code in hexadecimal, or on macOS a
// key code in decimal.
export function hookKeyLabel(vk) {
  if (platformName().startsWith('mac')) return `kc ${vk}`;
  return `vk 0x${vk.toString(16).padStart(2, '0')}`;
}
