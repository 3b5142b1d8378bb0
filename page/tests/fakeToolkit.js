// A stand-in for the toolkit's page module. Every call is written to `fake.log` in call order;
// `fake.answers` decides what a command or window operation answers (a value, a promise, or a
// function of the arguments that may throw). The state lives on globalThis so that the module
// re-imported after vi.resetModules still shares it with the test.

const DEFAULT_ANSWERS = {
  lock: 'ok',
  unlock: null,
  set_menu_visible: null,
  is_diag_mode: false,
  open_url: null,
  open_accessibility_settings: null,
  getVersion: '1.0.1',
};

function createFake() {
  const fake = {
    log: [],
    answers: {},
    listeners: new Map(),
    // When set, listen() resolves only once this promise does.
    listenGate: null,
    reset() {
      fake.log = [];
      fake.answers = {};
      fake.listeners = new Map();
      fake.listenGate = null;
    },
    active(event) {
      return fake.listeners.get(event)?.size ?? 0;
    },
    emit(event, payload = null) {
      for (const handler of [...(fake.listeners.get(event) ?? [])]) handler({ event, payload });
    },
  };
  return fake;
}

export const fake = (globalThis.__sparvelFakeToolkit ??= createFake());

function answer(name, args) {
  const rule = name in fake.answers ? fake.answers[name] : DEFAULT_ANSWERS[name];
  return Promise.resolve().then(() => (typeof rule === 'function' ? rule(args) : rule));
}

export function invoke(cmd, args = {}) {
  const shown = Object.keys(args).length ? ` ${JSON.stringify(args)}` : '';
  fake.log.push(`${cmd}${shown}`);
  return answer(cmd, args);
}

export async function listen(event, handler) {
  fake.log.push(`listen ${event}`);
  if (fake.listenGate) await fake.listenGate;
  if (!fake.listeners.has(event)) fake.listeners.set(event, new Set());
  const wrapped = (message) => handler(message);
  fake.listeners.get(event).add(wrapped);
  return () => fake.listeners.get(event).delete(wrapped);
}

export function getVersion() {
  fake.log.push('getVersion');
  return answer('getVersion');
}

function windowOp(name) {
  return (...args) => {
    fake.log.push(`window.${name}(${args.join(', ')})`);
    return answer(`window.${name}`, args);
  };
}

export function getCurrentWindow() {
  return {
    label: 'main',
    setAlwaysOnTop: windowOp('setAlwaysOnTop'),
    setFullscreen: windowOp('setFullscreen'),
    setSimpleFullscreen: windowOp('setSimpleFullscreen'),
    setResizable: windowOp('setResizable'),
    center: windowOp('center'),
  };
}
