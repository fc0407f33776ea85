// The player's own script in every frame of every page it shows. It runs in the program's
// isolated script world, which the page's own scripts cannot see, and it:
// - reports a link to the program only when the learner clicked it or pressed Enter on it
//   (events made by a script are not trusted and do nothing), and keeps the page where it is;
// - reports the sum of the values of the checked options of the page's first form when they
//   change, and a double click of the learner inside a form;
// - cancels every navigation a page starts by itself (location changes, form submissions,
//   refresh, history moves) except a move to an anchor of the same page.
// Frames of the same origin hand their reports to the top frame's copy of this script directly;
// only the top frame holds the channel to the program.
(function () {
  'use strict';
  if (window.__zarvicPage) return;
  var isTop = (window === window.top);
  var bridge = null, queue = [];

  function send(method, argument) {
    if (!isTop) {
      try { window.top.__zarvicPage.send(method, argument); } catch (e) { /* another origin */ }
      return;
    }
    if (bridge) bridge[method](argument); else queue.push([method, argument]);
  }
  window.__zarvicPage = { send: send };

  if (isTop && typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.zarvicBridge;
      var pending = queue; queue = [];
      pending.forEach(function (m) { bridge[m[0]](m[1]); });
    });
  }

  function linkOf(node) {
    while (node && node.nodeType === 1) {
      var tag = node.tagName.toUpperCase();
      if ((tag === 'A' || tag === 'AREA') && node.hasAttribute('href')) return node;
      node = node.parentNode;
    }
    return null;
  }

  function onActivate(e) {
    var a = linkOf(e.target);
    if (!a) return;
    e.preventDefault();
    if (!e.isTrusted || e.type !== 'click') return;
    var href = a.getAttribute('href');
    if (/^\s*javascript:/i.test(href)) return;
    send('linkClicked', href);
  }
  // On the window in the capturing phase, registered before any script of the page.
  window.addEventListener('click', onActivate, true);
  window.addEventListener('auxclick', onActivate, true);
  window.addEventListener('submit', function (e) { e.preventDefault(); }, true);

  window.addEventListener('change', function () {
    var form = document.forms[0], sum = 0;
    if (!form) return;
    for (var i = 0; i < form.elements.length; ++i) {
      var el = form.elements[i];
      if (el.checked) { var v = parseInt(el.value, 10); if (!isNaN(v)) sum += v; }
    }
    send('choiceChanged', sum);
  }, true);

  window.addEventListener('dblclick', function (e) {
    if (e.isTrusted && e.target && e.target.closest && e.target.closest('form')) send('formDoubleClicked', '');
  }, true);

  if (window.navigation) {
    window.navigation.addEventListener('navigate', function (e) {
      if (e.hashChange || !e.cancelable) return;
      e.preventDefault();
    });
  }
})();
