// What a lock must do to the stand-in desktop's settings, and what "restored" means.
import assert from 'node:assert/strict';

const ES_CONTINUOUS = 0x80000000;
const ES_SYSTEM_REQUIRED = 0x1;
const ES_DISPLAY_REQUIRED = 0x2;
const AWAKE = ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;

const activeScheme = (state) =>
  state.power.schemes.find((scheme) => scheme.guid === state.power.active_scheme);

const defaultEndpoint = (state) =>
  state.audio.endpoints.find((endpoint) => endpoint.name === state.audio.default_endpoint);

// Settings a lock changes, apart from the execution state; compared whole after an unlock.
const lasting = (state) => ({
  power: state.power,
  beep: state.beep,
  audio: state.audio,
  cursor: state.cursor,
});

export function assertLocked(state, before) {
  const actions = Object.entries(activeScheme(state).settings)
    .flatMap(([name, { ac, dc }]) => [[`${name} ac`, ac], [`${name} dc`, dc]]);
  assert.equal(actions.length, 6, 'the power button, sleep button and lid, on AC and DC');
  for (const [name, value] of actions) assert.equal(value, 0, `${name} does nothing while locked`);
  assert.equal(state.beep, false, 'the system beep is off');
  const sessions = defaultEndpoint(state).sessions;
  const beforeSessions = defaultEndpoint(before).sessions;
  for (const [index, session] of sessions.entries()) {
    const expected = session.system_sounds ? true : beforeSessions[index].muted;
    assert.equal(session.muted, expected, `${session.name} muted`);
  }
  const { width, height } = state.screen;
  const x = Math.floor(width / 2);
  const y = Math.floor(height / 2);
  assert.deepEqual(state.cursor.clip, { left: x, top: y, right: x + 1, bottom: y + 1 },
    'the cursor is held in the centre of the primary screen');
  assert.equal(state.cursor.shown, false, 'the cursor is hidden');
  const wanted = (ES_CONTINUOUS | AWAKE) >>> 0;
  assert.equal((state.execution_state & wanted) >>> 0, wanted,
    'the system and the display are kept awake');
}

export function assertRestored(state, before) {
  assert.deepEqual(lasting(state), lasting(before), 'every setting is back as it was');
  assert.equal(state.execution_state & AWAKE, 0, 'the system may sleep again');
}

// Diagnostic mode changes nothing at all (the listening agent itself aside).
export function assertUntouched(state, before) {
  const settings = ({ agent, ...rest }) => rest;
  assert.deepEqual(settings(state), settings(before), 'diagnostic mode leaves every setting alone');
}

// What an agent that ended without its own restore (killed, or ended by force) leaves changed and
// the next agent puts back. ShowCursor's counter is not among them: the stand-in keeps it past the
// agent's end, where Windows drops it with the thread.
// What the start that only puts back restores after an agent that ended without its own restore:
// the journalled settings, and the cursor's clip. The stand-in also keeps that agent's execution
// state, which Windows drops with its thread.
export function assertPutBack(state, before) {
  assert.deepEqual(state.power, before.power, 'the power and sleep buttons and the lid');
  assert.equal(state.beep, before.beep, 'the system beep');
  assert.deepEqual(state.audio, before.audio, 'the System Sounds mute');
  assert.equal(state.cursor.clip, null, 'the cursor is free');
}

export function assertSettingsRestored(state, before) {
  assert.deepEqual(state.power, before.power, 'the power and sleep buttons and the lid');
  assert.equal(state.beep, before.beep, 'the system beep');
  assert.deepEqual(state.audio, before.audio, 'the System Sounds mute');
  assert.equal(state.cursor.clip, null, 'the cursor is free');
  assert.equal(state.execution_state & AWAKE, 0, 'the system may sleep again');
}
