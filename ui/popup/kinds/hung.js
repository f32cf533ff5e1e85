// "hung": a page that stopped answering, or that the program stopped.
(function () {
  'use strict';

  var B = window.PopupBlocks;
  var F = window.PopupFormat;

  window.PopupKinds.hung = {
    render: function (d) {
      var name = typeof d.title === 'string' && d.title ? d.title : 'Trang này';
      var tasks = B.row({ icon: 'activity', label: 'Mở trình quản lý tác vụ', hint: 'Shift+Esc',
                          act: F.act({ cmd: 'shortcut', name: 'taskManager' }) });
      if (d.state === 'stopped') {
        return B.head({ icon: 'warning', tone: 'warn', title: 'Trang đã dừng', sub: name }) +
          B.note((d.byTalvo ? 'Trang này đã làm cửa sổ Talvo bị đứng nên Talvo tự dừng nó để bạn dùng tiếp.'
            : 'Trang này không còn chạy.') + ' Các thẻ khác không bị ảnh hưởng; bạn có thể tải lại bất cứ lúc nào.') +
          B.buttons([{ label: 'Đóng thẻ', act: F.act({ cmd: 'closeTab', id: d.id }) },
                     { label: 'Tải lại', primary: true, act: F.act({ cmd: 'reloadTab', id: d.id }) }]) +
          B.sep() + tasks;
      }
      return B.head({ icon: 'warning', tone: 'pb', title: 'Trang không phản hồi', sub: name }) +
        B.note('Trang này đang quá bận hoặc đã treo. Các thẻ khác và Talvo vẫn hoạt động bình thường — bạn có thể chờ thêm, hoặc dừng trang.') +
        B.buttons([{ label: 'Chờ thêm', act: F.act({ cmd: 'popupClose' }) },
                   { label: 'Dừng trang', act: F.act({ cmd: 'stopTab', id: d.id }) },
                   { label: 'Dừng và tải lại', primary: true, act: F.act({ cmd: 'stopTab', id: d.id, reload: true }) }]) +
        B.sep() + B.row({ icon: 'close', label: 'Đóng thẻ này', act: F.act({ cmd: 'closeTab', id: d.id }) }) + tasks;
    }
  };
})();
