// Injected by the toolkit at document start into the top frame of the local origins' pages only.
// It is the only holder of this run's request key; page/src/toolkit/index.js talks to the object
// it defines. Everything it uses is taken here, before any script of the page runs, so a page that
// later replaces a built-in (JSON.stringify, Array.from, postMessage, ...) cannot reach the key.
(function (init) {
  'use strict';
  // The host's patterns match a host on any port; the exact origin is checked here.
  if (init.origins.indexOf(location.origin) < 0) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.sparvel_ipc;
  if (!channel) return;
  const key = init.key;
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const post = Function.prototype.bind.call(channel.postMessage, channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const arrayFrom = Array.from;
  const isView = ArrayBuffer.isView;
  const ArrayBufferType = ArrayBuffer;
  const Bytes = Uint8Array;
  const PromiseType = Promise;
  const then = uncurry(Promise.prototype.then);
  const mapGet = uncurry(Map.prototype.get);
  const mapSet = uncurry(Map.prototype.set);
  const mapDelete = uncurry(Map.prototype.delete);
  const toText = String;
  const later = setTimeout;
  const freeze = Object.freeze;
  const listeners = new Map();
  let nextHandler = 1;

  const failure = (error) => {
    throw toText(error && error.message ? error.message : error);
  };

  // Sends one message (an object without a prototype, so no page code runs while it is written)
  // and turns the host's {ok, value | error} into the promise's outcome. Every message opens with
  // the key and then the document's token or the introduction, in this order, which stringify
  // keeps: the host reads those first and refuses a message that opens otherwise unparsed.
  function send(message) {
    let text;
    try {
      text = stringify(message);
    } catch (error) {
      return PromiseType.reject(toText(error));
    }
    return then(
      post(text),
      (reply) => {
        const answer = parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      failure,
    );
  }

  // This document introduces itself before the page's own scripts run; its calls carry the token
  // the host answers with, and wait for it.
  let token = null;
  const introduced = then(send({ __proto__: null, key, introduce: true }), (value) => {
    token = value;
  });

  function asBytes(args) {
    if (args instanceof ArrayBufferType) return new Bytes(args);
    if (isView(args)) return new Bytes(args.buffer, args.byteOffset, args.byteLength);
    return null;
  }

  function invoke(cmd, args) {
    const message = { __proto__: null, key, document: null, cmd: toText(cmd) };
    const bytes = asBytes(args);
    if (bytes) message.bytes = arrayFrom(bytes);
    else message.args = args === undefined ? {} : args;
    return then(introduced, () => {
      message.document = token;
      return send(message);
    });
  }

  function listen(event, handler) {
    const id = nextHandler++;
    mapSet(listeners, id, handler);
    return then(
      invoke('event.listen', { event, handler: id }),
      () => () => {
        mapDelete(listeners, id);
        return invoke('event.unlisten', { event, eventId: id });
      },
      (error) => {
        mapDelete(listeners, id);
        throw error;
      },
    );
  }

  // Called by the host with {event, payload, ids}: the listeners registered for this emission.
  function dispatch(text) {
    const message = parse(text);
    const ids = message.ids;
    for (let i = 0; i < ids.length; i += 1) {
      const handler = mapGet(listeners, ids[i]);
      if (!handler) continue;
      try {
        handler({ event: message.event, id: ids[i], payload: message.payload });
      } catch (error) {
        later(() => {
          throw error;
        });
      }
    }
  }

  Object.defineProperty(window, '__SPARVEL_TOOLKIT__', {
    value: freeze({ label: init.label, invoke, listen, dispatch }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})(__SPARVEL_TOOLKIT_INIT__);
