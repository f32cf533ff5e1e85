// The uninstaller's page: three steps (ask, work, done) and the program's messages through
// window.__uninstall.
(function () {
  'use strict';

  var $ = function (id) { return document.getElementById(id); };
  var STEPS = ['ask', 'work', 'done'];
  var step = 'ask';

  function post(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('Không gửi được tin tới chương trình:', e);
    }
  }

  function later(fn) { setTimeout(fn, 50); }

  function show(name) {
    step = name;
    STEPS.forEach(function (s) { $('s-' + s).hidden = s !== name; });
    $('b-cancel').hidden = name !== 'ask';
    $('b-go').hidden = name !== 'ask';
    $('b-close').hidden = name !== 'done';
    $('w-close').hidden = name === 'work';
    if (name === 'done') later(function () { $('b-close').focus(); });
  }

  // 100 bytes: "1 KB"; 1,536: "2 KB"; 5,000,000: "5 MB"; 3,650,722,201: "3,4 GB".
  function sizeText(bytes) {
    if (bytes < 1048576) return Math.max(1, Math.round(bytes / 1024)) + ' KB';
    if (bytes < 1073741824) return Math.round(bytes / 1048576) + ' MB';
    return (bytes / 1073741824).toFixed(1).replace('.', ',') + ' GB';
  }

  function close() {
    if (step !== 'work') post({ cmd: 'close' });
  }

  window.__uninstall = function (m) {
    if (!m || typeof m !== 'object') return;
    switch (m.type) {
      case 'init':
        $('a-sub').textContent = typeof m.dir === 'string' && m.dir !== ''
          ? `Talvo Browser ${m.version} sẽ được gỡ khỏi ${m.dir}.`
          : `Talvo Browser ${m.version} sẽ được gỡ khỏi máy tính này.`;
        later(function () { $('b-cancel').focus(); });
        break;
      case 'dataSize':
        $('a-size').textContent = m.bytes > 0 ? '(' + sizeText(m.bytes) + ')' : '';
        break;
      case 'running':
        show('ask');
        $('a-warn').textContent = 'Talvo Browser đang mở. Hãy đóng tất cả cửa sổ Talvo rồi bấm Gỡ cài đặt lần nữa.';
        $('a-warn').hidden = false;
        break;
      case 'done':
        $('d-sub').textContent = m.removedData === true
          ? 'Ứng dụng và dữ liệu duyệt web đã được xoá. Cảm ơn bạn đã dùng Talvo.'
          : 'Dữ liệu duyệt web vẫn được giữ: cài lại Talvo là có lại tab, dấu trang và cài đặt. Cảm ơn bạn đã dùng Talvo.';
        show('done');
        break;
    }
  };

  // For looking at a step by hand; the program never calls it.
  window.__uninstallPreview = function (name, m) {
    if (m) window.__uninstall(m);
    show(name);
  };

  document.addEventListener('mousedown', function (e) {
    if (e.button === 0 && e.target instanceof Element && e.target.hasAttribute('data-drag')) post({ cmd: 'drag' });
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') close();
  });
  $('w-close').addEventListener('click', close);
  $('b-cancel').addEventListener('click', function () { post({ cmd: 'close' }); });
  $('b-close').addEventListener('click', function () { post({ cmd: 'close' }); });
  $('b-go').addEventListener('click', function () {
    var removeData = $('a-data').checked;
    $('a-warn').hidden = true;
    $('w-sub').textContent = removeData
      ? 'Đang gỡ ứng dụng và xoá dữ liệu duyệt web…'
      : 'Dữ liệu duyệt web của bạn được giữ lại.';
    show('work');
    post({ cmd: 'uninstall', removeData: removeData });
  });

  $('w-close').innerHTML = window.TalvoIcons.icon('winClose');
  $('d-ok').innerHTML = window.TalvoIcons.icon('check');
  post({ cmd: 'ready' });
})();
