// A list that keeps in the document only the rows in sight, plus a margin above and below,
// however many items it holds: a box as tall as all the rows would be, and inside it the
// rows of the window that the page's scroll shows. Rows take the height their kind had the
// last time one was measured (a guess until then), so a list of 100,000 items costs no more
// to show than one of 100. Loaded by the internal pages (window.TalvoVList) and by node.
//
//   var list = TalvoVList.create(box, {
//     render: function (item, index) { return '<div class="entry">…</div>'; },  // or an element
//     key: function (item) { return item.id; },      // rows keep their element while item stays
//     kind: function (item) { return 'row'; },       // rows of one kind are as tall as each other
//     estimate: 47,                                  // px, a kind's height before one is measured
//     refresh: function (el, item, index) { … }      // optional: brings a kept row up to date in
//   });                                              // place; false makes a new one

//   list.set(items);      // the whole list, drawn at once
//   list.redraw(key);     // one row again (no key: every row in sight)
//   list.destroy();       // the box is the page's again
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.TalvoVList = make();
})(this, function () {
  'use strict';

  var MARGIN_PX = 600;

  // The first index whose row ends below `y`: offsets[i] is where row i starts, offsets[n] the end.
  function firstEndingBelow(offsets, count, y) {
    var lo = 0;
    var hi = count;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (offsets[mid + 1] <= y) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // The rows [first, end) that cover the view [top, bottom) of a list, with the margin.
  function range(offsets, count, top, bottom, margin) {
    if (!count) return { first: 0, end: 0 };
    var first = firstEndingBelow(offsets, count, top - margin);
    var end = firstEndingBelow(offsets, count, bottom + margin);
    return { first: first, end: Math.min(count, end + 1) };
  }

  function create(box, options) {
    var render = options.render;
    var keyOf = options.key || function (item, index) { return index; };
    var kindOf = options.kind || function () { return ''; };
    var estimate = Number(options.estimate) > 0 ? Number(options.estimate) : 40;
    var margin = Number(options.margin) >= 0 ? Number(options.margin) : MARGIN_PX;
    var refresh = options.refresh || function () { return false; };

    var items = [];
    var kinds = [];
    var heights = Object.create(null);  // kind -> px measured
    var offsets = new Float64Array(1);
    var stale = true;  // offsets follow heights no longer
    var shown = new Map();  // key -> {el, item, index}
    var at = { first: 0, end: 0 };

    box.classList.add('vlist');
    var rows = document.createElement('div');
    rows.className = 'vlist-rows';
    box.textContent = '';
    box.appendChild(rows);

    function heightOf(kind) {
      var h = heights[kind];
      return h === undefined ? estimate : h;
    }

    function layout() {
      if (!stale) return;
      var n = items.length;
      if (offsets.length < n + 1) offsets = new Float64Array(n + 1);
      var y = 0;
      for (var i = 0; i < n; i++) {
        offsets[i] = y;
        y += heightOf(kinds[i]);
      }
      offsets[n] = y;
      stale = false;
      box.style.height = y + 'px';
    }

    function element(item, index) {
      var made = render(item, index);
      if (typeof made !== 'string') return made;
      var holder = document.createElement('div');
      holder.innerHTML = made;
      return holder.firstElementChild || document.createElement('div');
    }

    // The view's top and bottom in the list's own pixels.
    function view() {
      var top = -box.getBoundingClientRect().top;
      var height = window.innerHeight || document.documentElement.clientHeight || 800;
      // A list that just got shorter: the page's scroll is pulled back before it is drawn.
      var doc = document.scrollingElement || document.documentElement;
      var over = window.scrollY - Math.max(0, doc.scrollHeight - height);
      if (over > 0) top -= over;
      return { top: top, bottom: top + height };
    }

    function place() {
      layout();
      var v = view();
      var next = range(offsets, items.length, v.top, v.bottom, margin);
      var keep = new Map();
      var els = [];
      for (var i = next.first; i < next.end; i++) {
        var item = items[i];
        var key = keyOf(item, i);
        var row = shown.get(key);
        if (row && (row.item !== item || row.index !== i)) {
          if (refresh(row.el, item, i)) row = { el: row.el, item: item, index: i };
          else row = null;
        }
        if (!row) row = { el: element(item, i), item: item, index: i };
        keep.set(key, row);
        els.push(row.el);
      }
      var same = els.length === rows.children.length;
      for (var j = 0; same && j < els.length; j++) same = rows.children[j] === els[j];
      if (!same) rows.replaceChildren.apply(rows, els);
      shown = keep;
      at = next;
      rows.style.transform = 'translateY(' + (items.length ? offsets[next.first] : 0) + 'px)';
      return els;
    }

    // Learns the heights of the kinds in sight; true when one was not what the list assumed.
    function measure(els) {
      var changed = false;
      for (var i = 0; i < els.length; i++) {
        var kind = kinds[at.first + i];
        var h = els[i].offsetHeight;
        if (h > 0 && heights[kind] !== h) {
          heights[kind] = h;
          changed = true;
        }
      }
      return changed;
    }

    function draw() {
      // The second pass places the rows by what the first one measured; a third settles a
      // margin that now reaches rows of a kind not yet seen.
      for (var pass = 0; pass < 3; pass++) {
        if (!measure(place())) return;
        stale = true;
      }
      place();
    }

    function set(list) {
      items = list || [];
      kinds = items.map(function (item) { return String(kindOf(item)); });
      stale = true;
      draw();
    }

    function redraw(key) {
      if (key === undefined) shown = new Map();
      else shown.delete(key);
      draw();
    }

    function forget() {
      heights = Object.create(null);
      stale = true;
      redraw();
    }

    function indexOf(key) {
      for (var i = 0; i < items.length; i++) if (keyOf(items[i], i) === key) return i;
      return -1;
    }

    // Brings the row to sight, as little scrolling as it takes.
    function reveal(index) {
      if (index < 0 || index >= items.length) return;
      layout();
      var v = view();
      var top = offsets[index];
      var bottom = offsets[index + 1];
      if (top < v.top) window.scrollBy(0, top - v.top);
      else if (bottom > v.bottom) window.scrollBy(0, bottom - v.bottom);
      draw();
    }

    function destroy() {
      window.removeEventListener('scroll', draw);
      window.removeEventListener('resize', forget);
      box.classList.remove('vlist');
      box.style.height = '';
      box.textContent = '';
    }

    window.addEventListener('scroll', draw, { passive: true });
    window.addEventListener('resize', forget);

    return Object.freeze({
      set: set,
      redraw: redraw,
      reveal: reveal,
      destroy: destroy,
      indexOf: indexOf,
      items: function () { return items; },
      // The index range of the rows in the document: [first, end).
      shown: function () { return { first: at.first, end: at.end }; }
    });
  }

  return Object.freeze({ create: create, range: range });
});
