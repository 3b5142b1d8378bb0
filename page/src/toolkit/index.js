// The page's door to the toolkit. Everything goes through the script the host injects at document
// start (window.__SPARVEL_TOOLKIT__); page tests replace this module with a fake.

const UNAVAILABLE = 'the toolkit page interface is not available';

function host() {
  const toolkit = typeof window === 'undefined' ? undefined : window.__SPARVEL_TOOLKIT__;
  if (!toolkit) throw UNAVAILABLE;
  return toolkit;
}

// Sends command `cmd` with a JSON object (or raw bytes: a Uint8Array or ArrayBuffer). Resolves with
// the JSON answer, rejects with the host's error text.
export function invoke(cmd, args = {}) {
  try {
    return host().invoke(cmd, args);
  } catch (error) {
    return Promise.reject(typeof error === 'string' ? error : String(error));
  }
}

// Calls handler({ event, payload }) for every emission of `event`. Resolves with a function that
// stops listening.
export function listen(event, handler) {
  try {
    return host().listen(event, handler);
  } catch (error) {
    return Promise.reject(typeof error === 'string' ? error : String(error));
  }
}

// The application version from the manifest.
export function getVersion() {
  return invoke('app.version');
}

const op = (name, args) => invoke(name, args);

// The window this page runs in. Operations act on the window the request comes from.
export function getCurrentWindow() {
  let label = 'main';
  try {
    label = host().label;
  } catch {
    // Outside the host the label keeps its default; the operations themselves reject.
  }
  return {
    label,
    setAlwaysOnTop: (value) => op('window.set_always_on_top', { value }),
    setFullscreen: (value) => op('window.set_fullscreen', { value }),
    setSimpleFullscreen: (value) => op('window.set_simple_fullscreen', { value }),
    setResizable: (value) => op('window.set_resizable', { value }),
    center: () => op('window.center'),
    setSize: (width, height) => op('window.set_size', { width, height }),
    setPosition: (x, y) => op('window.set_position', { x, y }),
    setTitle: (value) => op('window.set_title', { value }),
    close: () => op('window.close'),
    minimize: () => op('window.minimize'),
    maximize: () => op('window.maximize'),
    isFullscreen: () => op('window.is_fullscreen'),
    isAlwaysOnTop: () => op('window.is_always_on_top'),
    isResizable: () => op('window.is_resizable'),
    isVisible: () => op('window.is_visible'),
    title: () => op('window.title'),
    innerSize: () => op('window.inner_size'),
    outerSize: () => op('window.outer_size'),
    innerPosition: () => op('window.inner_position'),
    outerPosition: () => op('window.outer_position'),
    scaleFactor: () => op('window.scale_factor'),
  };
}
