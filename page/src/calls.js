import { listen } from './toolkit';

// Runs fn and always hands back a promise: a toolkit call that throws at once becomes a rejection,
// so every failure is handled the same way.
export const attempt = (fn) => new Promise((resolve) => resolve(fn()));

export const ignore = () => {};

// Listens to a page event and returns the function that stops listening. The registration is
// asynchronous, so a stop that comes before it has finished unlistens as soon as it does; no
// event reaches the handler after the stop.
export function subscribe(event, handler) {
  let stopped = false;
  let unlisten = null;
  attempt(() => listen(event, (message) => stopped || handler(message))).then((fn) => {
    if (stopped) fn();
    else unlisten = fn;
  }, ignore);
  return () => {
    stopped = true;
    if (unlisten) unlisten();
    unlisten = null;
  };
}
