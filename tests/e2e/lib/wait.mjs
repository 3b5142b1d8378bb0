// Polling instead of fixed sleeps: every wait names what it waits for and how long it may take.
export const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const describe = (value) => (value instanceof Error ? value.message : JSON.stringify(value));

// Polls `probe` until it returns a truthy value and returns that value; fails with `what` and the
// last value (or error) seen once `timeoutMs` has passed.
export async function waitFor(what, probe, { timeoutMs = 20000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      const seen = describe(last);
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what} (last: ${seen})`);
    }
    await delay(intervalMs);
  }
}

// Runs `check` (which asserts) until it passes; after `timeoutMs` its last failure is thrown.
export async function eventually(check, { timeoutMs = 20000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > deadline) throw error;
    }
    await delay(intervalMs);
  }
}

// Runs `check` (which asserts) repeatedly for `durationMs`; the first failure is thrown at once.
// For what must not happen, over a span in which it would have shown had it happened.
export async function throughout(durationMs, check, { intervalMs = 100 } = {}) {
  const end = Date.now() + durationMs;
  do {
    await check();
    await delay(intervalMs);
  } while (Date.now() < end);
  await check();
}
