import { invoke } from './toolkit';
import { isLinux, isWindows } from './platform.js';

const setMenuVisible = (visible) => invoke('set_menu_visible', { visible });

// Each step waits for the one before; the first failure rejects and skips the rest.
export async function enterLockWindow(win) {
  if (isWindows) {
    await setMenuVisible(false);
    await win.setAlwaysOnTop(true);
    await win.setSimpleFullscreen(true);
  } else if (isLinux) {
    await win.setFullscreen(true);
    await setMenuVisible(false);
  } else {
    await win.setAlwaysOnTop(true);
    await win.setSimpleFullscreen(true);
  }
}

export async function leaveLockWindow(win) {
  if (isWindows) {
    await win.setSimpleFullscreen(false);
    await win.setAlwaysOnTop(false);
    await setMenuVisible(true);
  } else if (isLinux) {
    await win.setFullscreen(false);
    await setMenuVisible(true);
  } else {
    await win.setSimpleFullscreen(false);
    await win.setAlwaysOnTop(false);
  }
}
