// Injected by the toolkit at document start into the top frame of every page. It is the only
// holder of this run's request key; page/src/toolkit/index.js talks to the object it defines.
(function (init) {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sparvel_ipc;
  if (!channel) return;
  const handlers = new Map();
  let nextHandler = 1;

  function asBytes(args) {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return null;
  }

  function invoke(cmd, args) {
    const message = { key: init.key, cmd: String(cmd) };
    const bytes = asBytes(args);
    if (bytes) message.bytes = Array.from(bytes);
    else message.args = args === undefined ? {} : args;
    let text;
    try {
      text = JSON.stringify(message);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage(text).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (error) => {
        throw String(error && error.message ? error.message : error);
      },
    );
  }

  function listen(event, handler) {
    const id = nextHandler++;
    handlers.set(id, handler);
    return invoke('event.listen', { event, handler: id }).then(
      () => () => {
        handlers.delete(id);
        return invoke('event.unlisten', { event, eventId: id });
      },
      (error) => {
        handlers.delete(id);
        throw error;
      },
    );
  }

  // Called by the host with {event, payload, ids}: the listeners registered for this emission.
  function dispatch(text) {
    const message = JSON.parse(text);
    for (const id of message.ids) {
      const handler = handlers.get(id);
      if (!handler) continue;
      try {
        handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  Object.defineProperty(window, '__SPARVEL_TOOLKIT__', {
    value: Object.freeze({ label: init.label, invoke, listen, dispatch }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})(__SPARVEL_TOOLKIT_INIT__);
