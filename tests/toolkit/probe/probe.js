// The probe page: runs the steps the test sends through the event "probe-step" and reports every
// answer and every event it receives back to the probe program. A step's "script" is the body of
// an async function that the page runs as its own script.
import { invoke, listen, getCurrentWindow, getVersion } from './toolkit.js';

const report = (what) => invoke('report', what);
const runs = Number(localStorage.getItem('probe-runs') || 0) + 1;
localStorage.setItem('probe-runs', String(runs));

let stopProbeEvents = null;
const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;

async function runStep(step) {
  if (step.unlisten) {
    await stopProbeEvents();
    return null;
  }
  if (step.script) return new AsyncFunction(step.script)();
  if (step.method) return getCurrentWindow()[step.method](...(step.params || []));
  if (step.version) return getVersion();
  return invoke(step.cmd, step.bytes ? new Uint8Array(step.bytes) : step.args);
}

async function onStep({ payload: step }) {
  try {
    const value = await runStep(step);
    await report({ kind: 'result', id: step.id, ok: true, value: value === undefined ? null : value });
  } catch (error) {
    await report({ kind: 'result', id: step.id, ok: false, error });
  }
}

// A drag that the web view passes on reaches the page as these events.
for (const type of ['dragenter', 'dragover', 'drop']) {
  document.addEventListener(type, () => report({ kind: 'dom-drag', type }), { once: true });
}

async function start() {
  stopProbeEvents = await listen('probe-event', (e) =>
    report({ kind: 'event', event: e.event, payload: e.payload }),
  );
  await listen('probe-other', (e) => report({ kind: 'event', event: e.event, payload: e.payload }));
  await listen('probe-step', onStep);
  // Counted, not reported one by one: the last of a flood tells how many have arrived.
  let floods = 0;
  await listen('probe-flood', (e) => {
    floods += 1;
    if (e.payload.last) report({ kind: 'flood', count: floods });
  });
  await report({ kind: 'ready', runs, label: getCurrentWindow().label, href: location.href });
}

start().catch((error) => report({ kind: 'start-failed', error: String(error) }));
