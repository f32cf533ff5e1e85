// The installer's page: the slides, the folder choice, the install's progress and its end.
// It talks to the program through window.ipc.postMessage and window.__setup only, and puts
// every text from the program into the page as text.
(function () {
  'use strict';

  var $ = function (id) { return document.getElementById(id); };
  var SLIDES = [
    ['Thiết kế hiện đại', 'Giao diện Frost Glass tối giản',
      'Không gian duyệt web thanh thoát, màu sắc đồng nhất giúp bạn tập trung vào nội dung.'],
    ['Quản lý thông minh', 'Tab dọc & xem trước khi rê chuột',
      'Rê chuột lên tab để xem ảnh trang, mức RAM và điều khiển nhạc, video ngay tại chỗ.'],
    ['Tổng quan', 'Xem tất cả tab trong một màn hình',
      'Một cú bấm thu nhỏ mọi tab thành lưới; kéo tab chồng lên nhau để gộp nhóm.'],
    ['Hiệu năng cao', 'Nhẹ nhàng nhờ lõi gọn',
      'Lõi chương trình nhỏ gọn; tab lâu không dùng tự ngủ để giải phóng bộ nhớ và tiết kiệm pin laptop.'],
    ['Riêng tư mặc định', 'Chặn quảng cáo, cookie & kiểm tra HTTPS',
      'Nút khiên đếm quảng cáo, cookie đã chặn và bật/tắt chỉ với một cú bấm; biết ngay trang nào an toàn.'],
    ['Chuyển nhà dễ dàng', 'Đồng bộ từ trình duyệt khác',
      'Nhập dấu trang và lịch sử từ Chrome, Edge, Cốc Cốc, Firefox chỉ với một cú bấm.'],
  ];
  var PERIOD = 4500;

  var state = 'choose';
  var target = 0;
  var shown = 0;
  var finished = false;
  var version = '';
  var updating = false;
  var reinstall = false;
  var isDefault = false;
  var sizeMb = 0;
  var installedDir = null;
  var current = 0;
  var timer = null;
  var lastFrame = null;
  var run = 0;  // one animation loop at a time: a retry starts a new one

  function post(message) {
    try {
      window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      console.warn('Không gửi được tin tới chương trình:', e);
    }
  }

  function later(fn) { setTimeout(fn, 50); }

  // ---- Slides

  var dark = window.matchMedia('(prefers-color-scheme: dark)');
  var pictures = SLIDES.map(function (s, i) {
    var img = document.createElement('img');
    img.className = 'slide';
    img.alt = s[1];
    img.draggable = false;
    $('c-view').insertBefore(img, $('c-badge'));
    return img;
  });
  function paintPictures() {
    pictures.forEach(function (img, i) {
      img.src = '/ui/setup/slides/' + (i + 1) + (dark.matches ? '-dark' : '-light') + '.jpg';
    });
  }
  var dots = SLIDES.map(function (s, i) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'dot';
    b.setAttribute('aria-label', 'Slide ' + (i + 1));
    b.addEventListener('click', function () { go(i); });
    $('c-dots').appendChild(b);
    return b;
  });

  function go(i) {
    current = (i + SLIDES.length) % SLIDES.length;
    pictures.forEach(function (img, j) { img.classList.toggle('on', j === current); });
    dots.forEach(function (d, j) {
      d.classList.toggle('on', j === current);
      if (j === current) d.setAttribute('aria-current', 'true'); else d.removeAttribute('aria-current');
    });
    $('c-badge').textContent = SLIDES[current][0];
    $('c-title').textContent = SLIDES[current][1];
    $('c-desc').textContent = SLIDES[current][2];
    restart();
  }
  function restart() {
    if (timer !== null) clearInterval(timer);
    timer = setInterval(function () { go(current + 1); }, PERIOD);
  }

  // ---- Footer states

  function setState(s) {
    state = s;
    var choosing = s === 'choose';
    $('f-area').hidden = !choosing;
    $('p-area').hidden = choosing;
    $('p-area').className = 'progress ' + s;
    $('p-tick').hidden = s !== 'done';
    $('p-retry').hidden = s !== 'error';
    $('p-pct').hidden = s !== 'installing';
    $('p-track').hidden = s === 'done';
    $('p-finish').hidden = s !== 'done';
    if (s === 'installing') {
      target = 0;
      shown = 0;
      finished = false;
      lastFrame = null;
      $('p-label').textContent = updating ? 'Đang cập nhật Talvo Browser lên ' + version + '...'
        : reinstall ? 'Đang cài đặt lại Talvo Browser...' : 'Đang cài đặt Talvo Browser...';
      $('p-step').textContent = '';
      paintBar();
      var mine = ++run;
      requestAnimationFrame(function (t) { frame(t, mine); });
    } else if (s === 'done') {
      $('p-label').textContent = updating ? 'Đã cập nhật Talvo Browser ' + version : 'Cài đặt hoàn tất!';
      $('p-step').textContent = isDefault ? '' : '· Talvo Browser đã có trong menu Start và trên màn hình nền';
      $('p-default-row').hidden = isDefault;
      if (isDefault) $('p-default').checked = false;
      later(function () { $('p-done').focus(); });
    }
  }

  function paintBar() {
    $('p-pct').textContent = Math.floor(shown) + '%';
    $('p-fill').style.width = shown + '%';
  }

  // The bar moves at most 22 points a second and waits at 96 % for the program's "done".
  function frame(now, mine) {
    if (mine !== run || (state !== 'installing' && state !== 'done')) return;
    var dt = lastFrame === null ? 0 : Math.min(100, Math.max(0, now - lastFrame));
    lastFrame = now;
    var cap = finished ? 100 : Math.min(target, 96);
    shown = Math.max(shown, Math.min(cap, shown + 22 * dt / 1000));
    paintBar();
    if (finished && shown >= 100 && state !== 'done') {
      setState('done');
      return;
    }
    requestAnimationFrame(function (t) { frame(t, mine); });
  }

  function showDir(m) {
    var dir = typeof m.dir === 'string' ? m.dir : '';
    $('f-path').textContent = dir;
    $('f-path').title = dir;
    $('f-default').hidden = m.isDefault === true;
    $('f-note').classList.remove('error');
    $('f-note').textContent = m.moving === true
      ? 'Chuyển khỏi ' + installedDir + ' · tab, dấu trang, cài đặt giữ nguyên'
      : 'Cần khoảng ' + sizeMb + ' MB · dữ liệu duyệt web lưu riêng trong tài khoản Windows';
  }

  function install() {
    setState('installing');
    post({ cmd: 'install' });
  }

  function close() {
    if (state === 'installing') {
      $('p-step').textContent = '· Vui lòng đợi cài đặt xong';
      return;
    }
    post({ cmd: 'close' });
  }

  window.__setup = function (m) {
    if (!m || typeof m !== 'object') return;
    switch (m.type) {
      case 'init': {
        var installed = typeof m.installedVersion === 'string' && m.installedVersion !== '' ? m.installedVersion : null;
        version = typeof m.version === 'string' ? m.version : '';
        updating = installed !== null && installed !== version;
        reinstall = installed !== null && installed === version;
        isDefault = m.isDefault === true;
        sizeMb = typeof m.sizeMb === 'number' ? m.sizeMb : 0;
        installedDir = typeof m.installedDir === 'string' ? m.installedDir : null;
        $('f-install').textContent = updating ? 'Cập nhật' : reinstall ? 'Cài đặt lại' : 'Cài đặt';
        later(function () { $('f-install').focus(); });
        break;
      }
      case 'dir':
        showDir(m);
        break;
      case 'dirError':
        $('f-note').classList.add('error');
        $('f-note').textContent = String(m.message);
        break;
      case 'progress':
        if (typeof m.percent === 'number' && m.percent > target) target = m.percent;
        if (typeof m.label === 'string' && m.label !== '') $('p-step').textContent = '· ' + m.label;
        break;
      case 'done':
        target = 100;
        finished = true;
        break;
      case 'error':
        setState('error');
        $('p-label').textContent = 'Chưa cài đặt được';
        $('p-step').textContent = '· ' + String(m.message);
        break;
    }
  };

  // For design previews only; the program never calls it.
  window.__setupPreview = function (percent, slide, s, dir) {
    go(slide || 0);
    if (s === 'choose') {
      window.__setup({ type: 'init', version: '0.1.29', installedVersion: null, sizeMb: 182.4, isDefault: false,
        installedDir: null });
      window.__setup(Object.assign({ type: 'dir' }, dir || {}));
      setState('choose');
      return;
    }
    setState(s);
    target = shown = percent;
    if (s === 'error') $('p-step').textContent = '· ' + ((dir && dir.message) || '');
    paintBar();
  };

  document.addEventListener('mousedown', function (e) {
    if (e.button === 0 && e.target instanceof Element && e.target.hasAttribute('data-drag')) post({ cmd: 'drag' });
  });
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    if (document.activeElement && $('p-finish').contains(document.activeElement)) return;
    go(current + (e.key === 'ArrowLeft' ? -1 : 1));
  });
  $('w-min').addEventListener('click', function () { post({ cmd: 'minimize' }); });
  $('w-close').addEventListener('click', close);
  $('c-prev').addEventListener('click', function () { go(current - 1); });
  $('c-next').addEventListener('click', function () { go(current + 1); });
  $('f-install').addEventListener('click', install);
  $('p-retry').addEventListener('click', install);
  $('f-change').addEventListener('click', function () { post({ cmd: 'pickDir' }); });
  $('f-default').addEventListener('click', function () { post({ cmd: 'defaultDir' }); });
  $('p-done').addEventListener('click', function () {
    $('p-done').disabled = true;
    post({ cmd: 'finish', launch: $('p-launch').checked, defaultBrowser: !isDefault && $('p-default').checked });
  });

  var icons = window.TalvoIcons;
  $('w-min').innerHTML = icons.icon('minimize');
  $('w-close').innerHTML = icons.icon('winClose');
  $('c-prev').innerHTML = icons.icon('chevronLeft');
  $('c-next').innerHTML = icons.icon('chevronRight');
  $('p-tick').innerHTML = icons.icon('check');
  if (dark.addEventListener) dark.addEventListener('change', paintPictures);
  paintPictures();
  setState('choose');
  go(0);
  post({ cmd: 'ready' });
})();
