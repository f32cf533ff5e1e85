// The bookmarks page: the profile's tree with folders that open and close, a search over its
// links made in the page, and the form that adds a link. Changes go to the program, which
// answers with the whole tree (a rename excepted: it shows at once and gets no answer).
(function () {
  'use strict';

  var T = window.Talvo;

  var tree = [];
  var opened = {};  // folder ids shown open, kept across redraws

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

  function linkCount(folder) {
    var n = 0;
    walk(kids(folder), function (node) { if (isLink(node)) n++; });
    return n;
  }

  function find(id) {
    var found = null;
    walk(tree, function (node) { if (!found && node.id === id) found = node; });
    return found;
  }

  function linkRow(node) {
    return '<div class="entry link" data-id="' + T.esc(node.id) + '">' + T.tile(node.url, node.title, 28) +
      '<div class="grow"><div class="name">' + T.esc(shownTitle(node)) + '</div>' +
      '<div class="sub">' + T.esc(T.hostOf(node.url) || node.url) + '</div></div>' +
      '<div class="acts">' +
      '<button class="btn-icon rename" type="button" title="Đổi tên">' + T.icon('tag') + '</button>' +
      '<button class="btn-icon del" type="button" title="Xoá">' + T.icon('trash') + '</button>' +
      '</div></div>';
  }

  function folderHead(node) {
    return '<div class="folder' + (opened[node.id] ? '' : ' closed') + '" data-id="' + T.esc(node.id) + '">' +
      '<div class="entry head-row"><span class="chev">' + T.icon('chevronDown') + '</span>' +
      '<span class="ftile">' + T.icon('bookmark') + '</span>' +
      '<div class="grow name">' + T.esc(node.title || 'Thư mục') +
      ' <span class="count">' + linkCount(node) + '</span></div></div><div class="children">';
  }

  // The tree's markup, built with an explicit stack like the walk.
  function treeHtml(nodes) {
    var html = '';
    var stack = [{ list: nodes, at: 0 }];
    while (stack.length) {
      var top = stack[stack.length - 1];
      if (top.at >= top.list.length) {
        stack.pop();
        if (stack.length) html += '</div></div>';
        continue;
      }
      var node = top.list[top.at++];
      if (!node || typeof node !== 'object') continue;
      if (isLink(node)) {
        html += linkRow(node);
      } else {
        html += folderHead(node);
        stack.push({ list: kids(node), at: 0 });
      }
    }
    return html;
  }

  function empty(icon, text) {
    return '<div class="empty">' + T.icon(icon) + '<div>' + T.esc(text) + '</div></div>';
  }

  function draw() {
    var q = box.value.trim().toLowerCase();
    if (!q) {
      view.innerHTML = tree.length
        ? '<div class="card entries">' + treeHtml(tree) + '</div>'
        : empty('bookmark', 'Chưa có dấu trang. Bấm ☆ trên thanh địa chỉ (Ctrl+D) hoặc nhập từ trình duyệt khác trong Cài đặt.');
      return;
    }
    var html = '';
    walk(tree, function (node) {
      if (!isLink(node)) return;
      var title = String(node.title || '').toLowerCase();
      if (title.indexOf(q) >= 0 || node.url.toLowerCase().indexOf(q) >= 0) html += linkRow(node);
    });
    view.innerHTML = html ? '<div class="card entries">' + html + '</div>' : empty('search', 'Không tìm thấy');
  }

  function rename(node) {
    var shown = shownTitle(node);
    var answer = window.prompt('Tên mới cho dấu trang:', shown);
    if (answer == null) return;
    var title = String(answer).trim();
    if (!title || title === shown) return;
    T.send({ cmd: 'bookmarkRename', id: node.id, title: title });
    node.title = title;
    draw();
  }

  T.on('bookmarks', function (m) {
    tree = Array.isArray(m.items) ? m.items : [];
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
    var head = e.target.closest('.head-row');
    if (head) {
      var folder = head.parentNode;
      var id = folder.getAttribute('data-id');
      if (folder.classList.toggle('closed')) delete opened[id];
      else opened[id] = true;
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
