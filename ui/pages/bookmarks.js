// The bookmarks page: the profile's tree with folders that open and close, a search over its
// links made in the page, and the form that adds a link. Changes go to the program, which
// answers with the whole tree (a rename excepted: it shows at once and gets no answer); a
// large tree comes in pieces, drawn as they arrive. Only the rows in sight are in the
// document (vlist.js), so the size of the tree does not weigh on the page.
(function () {
  'use strict';

  var T = window.Talvo;

  var tree = [];
  var counts = Object.create(null);  // folder id -> links inside it at any depth
  var opened = {};  // folder ids shown open, kept across redraws
  var list = null;  // the virtual list while rows are shown
  var loading = null;  // folders by id while a large tree arrives in pieces

  var box = document.getElementById('q');
  var view = document.getElementById('tree');
  var form = document.getElementById('add');
  var titleInput = document.getElementById('add-title');
  var urlInput = document.getElementById('add-url');

  function isLink(node) {
    return typeof node.url === 'string';
  }

  function kids(node) {
    return Array.isArray(node.children) ? node.children : [];
  }

  function shownTitle(node) {
    return node.title || node.url;
  }

  // Every node of the nodes in tree order, a folder before its content; no recursion, so no
  // depth of tree can exhaust the stack.
  function walk(nodes, visit) {
    var stack = [{ list: nodes, at: 0 }];
    while (stack.length) {
      var top = stack[stack.length - 1];
      if (top.at >= top.list.length) {
        stack.pop();
        continue;
      }
      var node = top.list[top.at++];
      if (!node || typeof node !== 'object') continue;
      visit(node);
      if (!isLink(node)) stack.push({ list: kids(node), at: 0 });
    }
  }

  // The number of links at any depth of every folder, by id, in one walk of the tree.
  function countLinks(nodes) {
    var counts = Object.create(null);
    var stack = [{ list: nodes, at: 0, folder: null }];
    while (stack.length) {
      var top = stack[stack.length - 1];
      if (top.at >= top.list.length) {
        stack.pop();
        var parent = stack.length ? stack[stack.length - 1].folder : null;
        if (top.folder && parent) counts[parent.id] += counts[top.folder.id];
        continue;
      }
      var node = top.list[top.at++];
      if (!node || typeof node !== 'object') continue;
      if (isLink(node)) {
        if (top.folder) counts[top.folder.id]++;
      } else {
        counts[node.id] = 0;
        stack.push({ list: kids(node), at: 0, folder: node });
      }
    }
    return counts;
  }

  function find(id) {
    var found = null;
    walk(tree, function (node) { if (!found && node.id === id) found = node; });
    return found;
  }

  var INDENT_PX = 22;

  function indent(depth) {
    return ' data-depth="' + depth + '"' + (depth ? ' style="padding-left:' + (16 + depth * INDENT_PX) + 'px"' : '');
  }

  function linkRow(row) {
    var node = row.node;
    return '<div class="entry link" data-id="' + T.esc(node.id) + '"' + indent(row.depth) + '>' +
      T.tile(node.url, node.title, 28) +
      '<div class="grow"><div class="name">' + T.esc(shownTitle(node)) + '</div>' +
      '<div class="sub">' + T.esc(T.hostOf(node.url) || node.url) + '</div></div>' +
      '<div class="acts">' +
      '<button class="btn-icon rename" type="button" title="Đổi tên">' + T.icon('tag') + '</button>' +
      '<button class="btn-icon del" type="button" title="Xoá">' + T.icon('trash') + '</button>' +
      '</div></div>';
  }

  function folderRow(row) {
    var node = row.node;
    return '<div class="entry folder' + (opened[node.id] ? '' : ' closed') + '" data-id="' + T.esc(node.id) + '"' +
      indent(row.depth) + '><span class="chev">' + T.icon('chevronDown') + '</span>' +
      '<span class="ftile">' + T.icon('bookmark') + '</span>' +
      '<div class="grow name">' + T.esc(node.title || 'Thư mục') +
      ' <span class="count">' + (counts[node.id] || 0) + '</span></div></div>';
  }

  // The rows the tree shows: every node whose folders are all open, in tree order, with its
  // depth; built with an explicit stack like the walk.
  function treeRows(nodes) {
    var out = [];
    var stack = [{ list: nodes, at: 0 }];
    while (stack.length) {
      var top = stack[stack.length - 1];
      if (top.at >= top.list.length) {
        stack.pop();
        continue;
      }
      var node = top.list[top.at++];
      if (!node || typeof node !== 'object') continue;
      var depth = stack.length - 1;
      if (isLink(node)) {
        out.push({ node: node, depth: depth });
      } else {
        out.push({ node: node, depth: depth, folder: true });
        if (opened[node.id]) stack.push({ list: kids(node), at: 0 });
      }
    }
    return out;
  }

  function empty(icon, text) {
    return '<div class="empty">' + T.icon(icon) + '<div>' + T.esc(text) + '</div></div>';
  }

  // The card of the list, made once and kept while rows are shown, so scrolling keeps its place.
  function showRows(rows) {
    if (!list) {
      view.innerHTML = '<div class="card entries"><div></div></div>';
      list = window.TalvoVList.create(view.querySelector('.card > div'), {
        render: function (row) { return row.folder ? folderRow(row) : linkRow(row); },
        key: function (row) { return row.node.id; },
        kind: function (row) { return row.folder ? 'folder' : 'link'; },
        estimate: 47
      });
    }
    list.set(rows);
  }

  function showEmpty(html) {
    if (list) list.destroy();
    list = null;
    view.innerHTML = html;
  }

  function draw() {
    var q = box.value.trim().toLowerCase();
    if (!q) {
      if (tree.length) showRows(treeRows(tree));
      else showEmpty(empty('bookmark', 'Chưa có dấu trang. Bấm ☆ trên thanh địa chỉ (Ctrl+D) hoặc nhập từ trình duyệt khác trong Cài đặt.'));
      return;
    }
    var rows = [];
    walk(tree, function (node) {
      if (!isLink(node)) return;
      var title = String(node.title || '').toLowerCase();
      if (title.indexOf(q) >= 0 || node.url.toLowerCase().indexOf(q) >= 0) rows.push({ node: node, depth: 0 });
    });
    if (rows.length) showRows(rows);
    else showEmpty(empty('search', 'Không tìm thấy'));
  }

  function rename(node) {
    var shown = shownTitle(node);
    var answer = window.prompt('Tên mới cho dấu trang:', shown);
    if (answer == null) return;
    var title = String(answer).trim();
    if (!title || title === shown) return;
    T.send({ cmd: 'bookmarkRename', id: node.id, title: title });
    node.title = title;
    if (list) list.redraw(node.id);
  }

  T.on('bookmarks', function (m) {
    tree = Array.isArray(m.items) ? m.items : [];
    counts = countLinks(tree);
    loading = m.more === true ? Object.create(null) : null;
    draw();
  });
  // The rest of a large tree, breadth first: each node's parent arrived before it.
  T.on('bookmarksMore', function (m) {
    if (!loading) return;
    (Array.isArray(m.nodes) ? m.nodes : []).forEach(function (n) {
      if (!n || typeof n !== 'object') return;
      var node = { id: n.id, title: String(n.title == null ? '' : n.title), added: n.added };
      if (typeof n.url === 'string') {
        node.url = n.url;
      } else {
        node.children = [];
        counts[n.id] = Number(n.links) || 0;
        loading[n.id] = node;
      }
      var parent = n.parent ? loading[n.parent] : null;
      if (parent) parent.children.push(node);
      else if (!n.parent) tree.push(node);
    });
    if (m.more !== true) loading = null;
    draw();
  });
  T.on('bookmarksChanged', function () {
    T.send({ cmd: 'pageReady', page: 'bookmarks' });
  });

  box.addEventListener('input', draw);

  form.addEventListener('submit', function (e) {
    e.preventDefault();
    var url = urlInput.value.trim();
    if (!url) return;
    T.send({ cmd: 'bookmarkAdd', title: titleInput.value.trim(), url: url });
    titleInput.value = '';
    urlInput.value = '';
  });

  view.addEventListener('click', function (e) {
    var folder = e.target.closest('.folder');
    if (folder) {
      var id = folder.getAttribute('data-id');
      if (opened[id]) delete opened[id];
      else opened[id] = true;
      draw();
      return;
    }
    var row = e.target.closest('.link');
    if (!row) return;
    var node = find(Number(row.getAttribute('data-id')));
    if (!node) return;
    if (e.target.closest('.del')) T.send({ cmd: 'bookmarkRemove', id: node.id });
    else if (e.target.closest('.rename')) rename(node);
    else T.send({ cmd: 'openUrl', url: node.url, newTab: !!e.ctrlKey });
  });

  T.fillIcons(document);
  T.ready('bookmarks');
})();
