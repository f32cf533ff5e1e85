// What the downloads page derives from the records without touching the document: sizes,
// statuses, time left, the summary, the filters, day headings, buttons and the shape of a
// row. Loaded by the page (window.DownloadsLogic) and by node.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.DownloadsLogic = make();
})(this, function () {
  'use strict';

  var UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];
  var FILTERS = [
    ['all', 'Tất cả'],
    ['active', 'Đang tải'],
    ['done', 'Đã xong'],
    ['failed', 'Chưa xong'],
  ].map(function (f) { return { id: f[0], label: f[1] }; });

  function number(value, decimals) {
    return Number(value).toLocaleString('vi-VN', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  }

  // By steps of 1024; one decimal from MB up.
  function size(bytes) {
    var n = Number(bytes);
    if (!(n > 0)) return '0 B';
    var unit = 0;
    while (n >= 1024 && unit < UNITS.length - 1) {
      n /= 1024;
      unit++;
    }
    var decimals = unit >= 2 ? 1 : 0;
    if (decimals === 0) n = Math.round(n);
    return number(n, decimals) + ' ' + UNITS[unit];
  }

  function isActive(d) { return d.state === 'progress' || d.state === 'paused'; }

  function timeLeft(seconds) {
    var s = Number(seconds);
    if (!isFinite(s) || s < 0) s = 0;
    if (s < 60) return 'còn ' + Math.max(1, Math.round(s)) + ' giây';
    if (s < 3600) {
      var minutes = Math.floor(s / 60);
      var rest = Math.round(s - minutes * 60);
      var text = 'còn ' + minutes + ' phút';
      if (s < 600 && rest !== 0) text += ' ' + rest + ' giây';
      return text;
    }
    var hours = Math.floor(s / 3600);
    return 'còn ' + hours + ' giờ ' + Math.round((s - hours * 3600) / 60) + ' phút';
  }

  function clockOf(ms) {
    return new Date(ms).toLocaleTimeString('vi-VN', { hour: '2-digit', minute: '2-digit' });
  }

  function status(d) {
    var received = Number(d.received) || 0;
    var total = Number(d.total) || 0;
    var known = total > 0;
    if (d.state === 'progress') {
      if (known && received >= total) return size(total) + ' · đang hoàn tất…';
      var parts = [];
      parts.push(known ? size(received) + ' / ' + size(total) : size(received));
      if (known) parts.push(Math.min(100, Math.floor((received * 100) / total)) + '%');
      var speed = Number(d.speed) || 0;
      if (speed > 0) {
        parts.push(size(speed) + '/giây');
        if (known) parts.push(timeLeft((total - received) / speed));
      } else {
        parts.push(received > 0 ? 'đang tải…' : 'đang bắt đầu…');
      }
      return parts.join(' · ');
    }
    if (d.state === 'paused') return 'Đã tạm dừng · ' + size(received) + (known ? ' / ' + size(total) : '');
    if (d.state === 'done') {
      if (d.missing) return 'Tệp đã bị xoá hoặc chuyển đi nơi khác';
      return size(total > 0 ? total : received) + ' · ' + clockOf(Number(d.ended) || Number(d.started) || 0);
    }
    if (d.state === 'cancelled') return 'Đã huỷ';
    return d.error ? String(d.error) : 'Không tải được';
  }

  // The bar's fill in percent; null for an unknown total (the bar slides instead).
  function barWidth(d) {
    var total = Number(d.total) || 0;
    if (!(total > 0)) return null;
    return Math.max(0, Math.min(100, ((Number(d.received) || 0) * 100) / total));
  }

  function summary(items) {
    if (!items.length) return '';
    var active = items.filter(isActive);
    if (active.length) {
      var speed = 0;
      items.forEach(function (d) { if (d.state === 'progress') speed += Number(d.speed) || 0; });
      return 'Đang tải ' + active.length + ' tệp' + (speed > 0 ? ' · ' + size(speed) + '/giây' : '');
    }
    var done = items.filter(function (d) { return d.state === 'done'; });
    var text = items.length + ' lượt tải';
    if (done.length) {
      var bytes = 0;
      done.forEach(function (d) {
        var total = Number(d.total) || 0;
        bytes += total > 0 ? total : Number(d.received) || 0;
      });
      text += ' · ' + size(bytes);
    }
    return text;
  }

  function passes(d, filter) {
    if (filter === 'active') return isActive(d);
    if (filter === 'done') return d.state === 'done';
    if (filter === 'failed') return !isActive(d) && d.state !== 'done';
    return true;
  }

  function visible(items, filter, query) {
    var q = String(query || '').trim().toLowerCase();
    return items.filter(function (d) {
      if (!passes(d, filter)) return false;
      if (!q) return true;
      return String(d.file || '').toLowerCase().indexOf(q) >= 0 || String(d.url || '').toLowerCase().indexOf(q) >= 0;
    });
  }

  function counts(items) {
    return { active: items.filter(isActive).length, finished: items.filter(function (d) { return !isActive(d); }).length };
  }

  function extension(file) {
    var m = /\.([A-Za-z0-9]{1,5})$/.exec(String(file || ''));
    return m ? m[1].toUpperCase() : 'TỆP';
  }

  function host(address) {
    var text = String(address || '');
    try {
      var h = new URL(text).hostname;
      if (h) return h.replace(/^www\./, '');
    } catch (e) {
      // not an address: shown as it stands
    }
    return text;
  }

  function present(d) { return d.state === 'done' && !d.missing; }

  // The row's buttons in order, {action, label}; "copy" is the page's own.
  function buttons(d) {
    if (d.state === 'progress') return [{ action: 'pause', label: 'Tạm dừng' }, { action: 'cancel', label: 'Huỷ tải' }];
    if (d.state === 'paused') return [{ action: 'resume', label: 'Tiếp tục' }, { action: 'cancel', label: 'Huỷ tải' }];
    if (present(d)) {
      return [{ action: 'show', label: 'Hiện trong thư mục' }, { action: 'copy', label: 'Sao chép liên kết tải' },
        { action: 'remove', label: 'Xoá khỏi danh sách (tệp vẫn còn)' }];
    }
    var out = [];
    // A picture saved from a data: address keeps only its head: there is nothing to fetch again.
    if (String(d.url || '').indexOf('data:') !== 0) out.push({ action: 'retry', label: 'Tải lại' });
    out.push({ action: 'copy', label: 'Sao chép liên kết tải' }, { action: 'remove', label: 'Xoá khỏi danh sách' });
    return out;
  }

  // What decides whether a row can be updated in place.
  function shape(d) {
    return [d.id, d.state, !!d.missing, String(d.file || ''), (Number(d.total) || 0) > 0].join('\u0001');
  }

  function sameShapes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (shape(a[i]) !== shape(b[i])) return false;
    return true;
  }

  function dayKey(ms) {
    var d = new Date(Number(ms) || 0);
    return d.getFullYear() + '-' + d.getMonth() + '-' + d.getDate();
  }

  function dayLabel(ms, now) {
    var d = new Date(Number(ms) || 0);
    var today = new Date(now === undefined ? Date.now() : now);
    var start = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
    var day = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
    if (day === start) return 'Hôm nay';
    if (day === new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1).getTime()) return 'Hôm qua';
    return d.toLocaleDateString('vi-VN', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  }

  // The visible records under their day headings: [{label, items}].
  function groups(items, now) {
    var out = [];
    items.forEach(function (d) {
      var key = dayKey(d.started);
      if (!out.length || out[out.length - 1].key !== key) out.push({ key: key, label: dayLabel(d.started, now), items: [] });
      out[out.length - 1].items.push(d);
    });
    return out;
  }

  return {
    FILTERS: FILTERS,
    size: size,
    isActive: isActive,
    timeLeft: timeLeft,
    status: status,
    barWidth: barWidth,
    summary: summary,
    visible: visible,
    counts: counts,
    extension: extension,
    host: host,
    present: present,
    buttons: buttons,
    shape: shape,
    sameShapes: sameShapes,
    dayLabel: dayLabel,
    groups: groups,
  };
});
