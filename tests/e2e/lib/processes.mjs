// Child processes of a scenario: each one in a process group of its own, its output in a log file,
// and a marker in its environment so that everything it starts in turn can be found and ended.
import { spawn, execFile } from 'node:child_process';
import { openSync, closeSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { delay, waitFor } from './wait.mjs';

export const MARKER_VARIABLE = 'SPARVEL_E2E_RUN';

// Starts a program in a new process group, standard output and error appended to `logPath`.
export function startGroup(command, args, { env, logPath, extraFds = [] }) {
  const log = openSync(logPath, 'a');
  try {
    const child = spawn(command, args, {
      env,
      detached: true,
      stdio: ['ignore', log, log, ...extraFds],
    });
    child.exited = new Promise((resolve) => {
      child.once('exit', (code, signal) => resolve({ code, signal }));
      child.once('error', (error) => resolve({ code: null, signal: null, error }));
    });
    return child;
  } finally {
    closeSync(log);
  }
}

const isRunning = (child) => child.exitCode === null && child.signalCode === null;

// Ends a group started by startGroup: SIGTERM to the whole group, SIGKILL if it lingers.
export async function endGroup(child, graceMs = 3000) {
  if (!child || !child.pid) return;
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    try {
      process.kill(-child.pid, signal);
    } catch {
      // The group is already gone.
    }
    if (!isRunning(child)) return;
    await Promise.race([child.exited, delay(graceMs)]);
    if (!isRunning(child)) return;
  }
}

// Every /proc entry as {pid, comm, state, ppid}.
export function processTable() {
  const table = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const comm = stat.slice(stat.indexOf('(') + 1, close);
      const [state, ppid] = stat.slice(close + 2).split(' ');
      table.push({ pid: Number(name), comm, state, ppid: Number(ppid) });
    } catch {
      // The process ended while the table was read.
    }
  }
  return table;
}

// Live (not zombie) children of `parent` whose command name is `comm`.
export const liveChildren = (parent, comm) =>
  processTable().filter((p) => p.ppid === parent && p.comm === comm && p.state !== 'Z');

// The TCP ports on which process `pid` listens, from its sockets and its network namespace's tables.
export function listeningPorts(pid) {
  const sockets = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (target.startsWith('socket:[')) sockets.add(target.slice(8, -1));
    } catch {
      // Closed while the folder was read.
    }
  }
  const ports = [];
  for (const table of ['tcp', 'tcp6']) {
    for (const line of readFileSync(`/proc/${pid}/net/${table}`, 'utf8').split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      const listening = fields[3] === '0A';
      if (listening && sockets.has(fields[9])) ports.push(parseInt(fields[1].split(':')[1], 16));
    }
  }
  return ports;
}

export function isAlive(pid) {
  const entry = processTable().find((p) => p.pid === pid);
  return Boolean(entry) && entry.state !== 'Z';
}

// Processes whose environment carries this run's marker: everything the scenario started.
export function markedProcesses(marker) {
  const needle = `${MARKER_VARIABLE}=${marker}\0`;
  return processTable().filter((p) => {
    if (p.pid === process.pid) return false;
    try {
      return readFileSync(`/proc/${p.pid}/environ`, 'latin1').includes(needle);
    } catch {
      return false;
    }
  });
}

export async function endMarked(marker) {
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    const left = markedProcesses(marker).filter((p) => p.state !== 'Z');
    if (left.length === 0) return;
    for (const p of left) {
      try {
        process.kill(p.pid, signal);
      } catch {
        // Already gone.
      }
    }
    const ended = () => markedProcesses(marker).every((p) => p.state === 'Z');
    await waitFor('marked processes to end', ended, { timeoutMs: 3000 }).catch(() => {});
  }
}

// A watcher that outlives this test process if it is killed (a ctest timeout): once `owner` has
// gone it kills every process carrying `marker` and removes `folder`. It does not carry the marker.
export function startReaper(marker, folder, owner = process.pid) {
  const script = [
    `while kill -0 ${owner} 2>/dev/null; do sleep 1; done`,
    'for environ in /proc/[0-9]*/environ; do',
    `  if tr '\\0' '\\n' < "$environ" 2>/dev/null | grep -qx '${MARKER_VARIABLE}=${marker}'; then`,
    '    pid=${environ#/proc/}; kill -KILL "${pid%/environ}" 2>/dev/null',
    '  fi',
    'done',
    `rm -rf '${folder}'`,
  ].join('\n');
  const reaper = spawn('/bin/sh', ['-c', script], {
    env: { PATH: process.env.PATH }, detached: true, stdio: 'ignore',
  });
  reaper.unref();
  return reaper;
}

// Runs a short command and resolves with its standard output (a Buffer when `binary`); rejects on
// a non-zero exit.
export function run(command, args, { env, timeoutMs = 20000, binary = false } = {}) {
  const encoding = binary ? 'buffer' : 'utf8';
  const options = { env, timeout: timeoutMs, maxBuffer: 64 << 20, encoding };
  return new Promise((resolve, reject) => {
    execFile(command, args, options, (error, stdout, stderr) => {
      if (error) {
        error.message += `\n${command} ${args.join(' ')}\nstdout: ${stdout}\nstderr: ${stderr}`;
        error.stdout = stdout;
        reject(error);
      } else {
        resolve(stdout);
      }
    });
  });
}

// Runs a command with `input` on its standard input; rejects on a non-zero exit.
export function runWithInput(command, args, input, { env, timeoutMs = 30000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(command, args, { env, timeout: timeoutMs }, (error) => {
      if (error) reject(error);
      else resolve();
    });
    child.stdin.end(input);
  });
}
