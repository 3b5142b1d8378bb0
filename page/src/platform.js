// The web view's platform name, lower-cased; the flags below are fixed when the script loads,
// the functions test the name again each time they run.
export const platformName = () => (navigator.platform || '').toLowerCase();

export const isWindows = platformName().startsWith('win');
export const isLinux = platformName().startsWith('linux');
export const isMac = platformName().startsWith('mac');

export function checklistItems() {
  const second = platformName().startsWith('mac') ? 'Touch Bar hidden' : 'Cursor hidden';
  return ['Keyboard disabled', second, 'Clicking disabled', 'Long-press power button still works'];
}
