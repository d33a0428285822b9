// The system-browser opener's page script, put into every page before the
// page's own scripts. A link click that asks for a new window (target "_blank",
// or Ctrl or Shift held) to a web, mail or phone address is cancelled here and
// handed to the opener's own open command instead of opening a window.
(function () {
  'use strict';

  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(event) {
    var node = event.target;
    if (node && node.nodeType !== 1) {
      node = node.parentElement;
    }
    var link = node && typeof node.closest === 'function' ? node.closest('a') : null;
    return link instanceof HTMLAnchorElement && link.hasAttribute('href') ? link : null;
  }

  // Browsers read the "_blank" keyword without regard to case.
  function asksForNewWindow(link, event) {
    return link.target.toLowerCase() === '_blank' || event.ctrlKey || event.shiftKey;
  }

  function onClick(event) {
    if (event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    var link = linkOf(event);
    if (!link || schemes.indexOf(link.protocol) < 0 || !asksForNewWindow(link, event)) {
      return;
    }
    event.preventDefault();
    var bridge = window.__ZUN__;
    if (!bridge || typeof bridge.invoke !== 'function') {
      return;
    }
    // The bridge refuses this command for every page; the answer is of no use.
    Promise.resolve()
      .then(function () {
        return bridge.invoke('plugin:opener|open_url', { url: link.href });
      })
      .catch(function () {});
  }

  // The capture phase on the window runs before any handler of the page, so a
  // page that stops the event's propagation cannot let the click through.
  window.addEventListener('click', onClick, true);
})();
