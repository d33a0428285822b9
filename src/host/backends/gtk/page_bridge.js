// The page side of the command bridge, put into every frame before the page's
// own scripts. window.__ZUN__.invoke(command, args) posts the call to the
// host's bridge scheme and returns a promise that fulfils with the host's JSON
// answer or rejects with its error value. The host tells the calling frame by
// the request's Origin header, which no page can set, so this object grants
// nothing by itself.
(() => {
  "use strict";

  const endpoint = "zun-ipc://localhost/";

  function encodeBody(args) {
    // Raw bytes go as they are; everything else as a JSON object text.
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) return args;
    return JSON.stringify(args === undefined ? {} : args);
  }

  async function invoke(command, args) {
    // A plain-text body keeps the call a simple request: no preflight.
    const response = await fetch(endpoint + encodeURIComponent(String(command)), {
      method: "POST",
      body: encodeBody(args),
      cache: "no-store",
    });
    const answer = await response.json();
    if (!response.ok) throw answer;
    return answer;
  }

  Object.defineProperty(window, "__ZUN__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
