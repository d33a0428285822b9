// The notification facility's page script, put into every page before the
// page's own scripts: the page's standard Notification API, carried by the
// facility's notify, request_permission and is_permission_granted commands.
// Where the bridge refuses those commands (pages that no grant admits), the
// permission stays "default" and nothing is shown.
(function () {
  'use strict';

  var bridge = window.__ZUN__;
  if (!bridge || typeof bridge.invoke !== 'function') {
    return;
  }
  var permission = 'default';

  function invoke(command, args) {
    return Promise.resolve().then(function () {
      return bridge.invoke('plugin:notification|' + command, args || {});
    });
  }

  function Notification(title, options) {
    if (!(this instanceof Notification)) {
      throw new TypeError("Failed to construct 'Notification': Please use the 'new' operator.");
    }
    var given = options || {};
    this.title = String(title);
    this.body = given.body === undefined ? '' : String(given.body);
    this.tag = given.tag === undefined ? '' : String(given.tag);
    this.onclick = null;
    this.onshow = null;
    this.onerror = null;
    this.onclose = null;
    var self = this;
    invoke('notify', { options: { title: this.title, body: this.body } }).then(
      function () {
        if (typeof self.onshow === 'function') self.onshow(new Event('show'));
      },
      function () {
        if (typeof self.onerror === 'function') self.onerror(new Event('error'));
      }
    );
  }
  Notification.prototype.close = function () {};

  Object.defineProperty(Notification, 'permission', {
    get: function () {
      return permission;
    },
    enumerable: true,
  });

  Notification.requestPermission = function (callback) {
    return invoke('request_permission').then(
      function (state) {
        permission = state === 'granted' ? 'granted' : 'denied';
        if (typeof callback === 'function') callback(permission);
        return permission;
      },
      function () {
        if (typeof callback === 'function') callback(permission);
        return permission;
      }
    );
  };

  invoke('is_permission_granted').then(
    function (granted) {
      if (granted === true) permission = 'granted';
    },
    function () {}
  );

  Object.defineProperty(window, 'Notification', {
    value: Notification,
    writable: true,
    configurable: true,
    enumerable: false,
  });
})();
