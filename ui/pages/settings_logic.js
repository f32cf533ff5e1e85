// What the settings page derives without touching the document: its sections and rows, the
// section an address fragment names, durations, minutes lists, chip tooltips, filter-list rows,
// import labels and the preload note. Loaded by the page (window.SettingsLogic) and by node.
(function (root, make) {
  'use strict';
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.SettingsLogic = make();
})(this, function () {
  'use strict';

  // id, icon, label, heading, intro (the filters intro is the filter status, filled later).
  var SECTIONS = [
    ['general', 'gear', 'Chung', 'Chung', 'Tìm kiếm và những gì mở ra khi bạn khởi động Talvo.'],
    ['downloads', 'download', 'Tải xuống', 'Tải xuống', 'Nơi lưu các tệp bạn tải về, và có hỏi trước khi lưu hay không.'],
    ['appearance', 'palette', 'Giao diện', 'Giao diện', 'Kính mờ tối giản: chủ đề, cách xếp tab, thanh địa chỉ và chuyển động.'],
    ['privacy', 'shield', 'Quyền riêng tư', 'Quyền riêng tư & bảo mật', 'Mặc định Talvo chặn mọi thứ có thể theo dõi bạn.'],
    ['filters', 'layers', 'Bộ lọc quảng cáo', 'Bộ lọc quảng cáo', 'Đang tải…'],
    ['profiles', 'users', 'Hồ sơ', 'Hồ sơ', 'Mỗi hồ sơ có cookie, đăng nhập, lịch sử và dấu trang riêng. Tab được gộp theo hồ sơ.'],
    ['extensions', 'puzzle', 'Tiện ích', 'Tiện ích', 'Dùng tiện ích của Chrome trong Talvo. Mỗi hồ sơ có danh sách tiện ích riêng; tiện ích không chạy trong tab ẩn danh.'],
    ['sidebar', 'sidebar', 'Thanh bên', 'Thanh bên ứng dụng', 'Ghim Messenger, Zalo, Telegram, Spotify… cạnh trang đang xem. Mở bằng nút thanh bên trên thanh công cụ hoặc Ctrl + Shift + E. Ứng dụng đã mở vẫn chạy khi bạn đóng bảng: tin chưa đọc hiện thành con số, nhạc tiếp tục phát.'],
    ['limits', 'clock', 'Giới hạn thời gian', 'Giới hạn thời gian', 'Đặt thời gian tối đa mỗi ngày cho những trang dễ cuốn. Talvo chỉ tính lúc trang đó đang ở trước mắt bạn: cửa sổ Talvo đang ở trên cùng, tab đang mở, và bạn có mặt (hoặc trang đang phát tiếng). Hết giờ thì trang được che lại; bạn vẫn có thể thêm ít phút hoặc bỏ qua cho hôm đó.'],
    ['import', 'sync', 'Đồng bộ & nhập', 'Đồng bộ từ trình duyệt khác', 'Nhập dấu trang và lịch sử từ Chrome, Edge, Cốc Cốc, Brave, Opera, Vivaldi, Firefox.'],
    ['media', 'play', 'Đa phương tiện', 'Đa phương tiện', 'Nhạc và video: phát nền, quảng cáo và tinh chỉnh YouTube.'],
    ['performance', 'bolt', 'Hiệu năng', 'Hiệu năng', 'Tiết kiệm bộ nhớ khi mở nhiều tab, và mở trang nhanh hơn.'],
    ['about', 'info', 'Giới thiệu', 'Giới thiệu', 'Phiên bản, cập nhật và nơi Talvo lưu dữ liệu của bạn.'],
  ].map(function (s) { return { id: s[0], icon: s[1], label: s[2], heading: s[3], intro: s[4] }; });

  var HINTS = {
    extensions: 'Tiện ích chỉ can thiệp vào nội dung trang (giao diện tối, dịch, hiệu ứng cho YouTube…) thường chạy tốt. Tiện ích cần điều khiển tab và cửa sổ của Chrome có thể chạy thiếu chức năng.',
    sidebar: 'Ứng dụng trên thanh bên dùng chung đăng nhập với hồ sơ mặc định. Bấm chuột giữa vào biểu tượng trên đầu bảng để tắt hẳn một ứng dụng đang chạy nền.',
    limits: 'Ngày mới bắt đầu lúc 0 giờ theo đồng hồ máy. Đây là công cụ tự nhắc mình, không phải khoá dành cho trẻ em: ai dùng máy cũng có thể đổi hạn mức ở đây. Talvo chỉ ghi thời gian của các trang có trong danh sách này.',
  };

  function sw(key) { return { kind: 'switch', key: key }; }
  function seg(key, opts) { return { kind: 'seg', key: key, opts: opts }; }
  function sel(key, opts) { return { kind: 'select', key: key, opts: opts || [] }; }
  function custom(id) { return { kind: 'custom', id: id }; }

  // section, group, title, help line (null for none), control, flags. A row whose control is
  // custom is drawn by its section's own code.
  var ROWS = [
    ['general', 'Tìm kiếm', 'Công cụ tìm kiếm', 'Dùng trong thanh địa chỉ và trang Tab mới.', sel('searchEngine')],
    ['general', 'Khởi động', 'Khi khởi động', 'Tab đã ghim luôn được giữ lại.', seg('startup', [['Mở lại các tab trước', 'restore'], ['Tab mới', 'newtab']])],
    ['general', 'Khởi động', 'Trang chủ', 'Mở khi bấm nút Trang chủ.', { kind: 'text', key: 'homepage' }],
    ['downloads', 'Thư mục lưu', 'Vị trí lưu tệp', '', custom('download-dir')],
    ['downloads', 'Thư mục lưu', 'Hỏi nơi lưu mỗi tệp trước khi tải', 'Mỗi lần tải sẽ hiện hộp thoại “Lưu thành” để chọn thư mục và đặt tên tệp; bấm Huỷ để không tải.', sw('askDownload')],
    ['appearance', 'Chủ đề & màu sắc', 'Chủ đề', null, seg('theme', [['Sáng', 'light'], ['Tối', 'dark'], ['Hệ thống', 'system']])],
    ['appearance', 'Chủ đề & màu sắc', 'Màu nhấn', null, custom('accents')],
    ['appearance', 'Chủ đề & màu sắc', 'Hiệu ứng kính', 'Acrylic là kính mờ thật; Mica chỉ có trên Windows 11.', sel('glass', [['Tự động', 'auto'], ['Acrylic', 'acrylic'], ['Mica', 'mica'], ['Làm mờ', 'blur'], ['Tắt (nền đặc)', 'none']]), { winOnly: true, id: 'glass' }],
    ['appearance', 'Chủ đề & màu sắc', 'Chế độ gọn', 'Thanh công cụ thấp hơn, nhiều chỗ cho trang web.', sw('compact')],
    ['appearance', 'Tab', 'Bố cục thanh tab', '“Gộp” đặt tab và thanh địa chỉ trên cùng một hàng: tab đang xem chính là ô địa chỉ, các tab khác nằm hai bên. Phím tắt đổi bố cục: Ctrl+Shift+,', seg('tabLayout', [['Ngang', 'horizontal'], ['Dọc', 'vertical'], ['Gộp', 'unified']])],
    ['appearance', 'Tab', 'Xem song song', 'Hai tab cạnh nhau trong một cửa sổ: kéo một tab thả vào trang đang mở, chọn “Xem song song” trong menu chuột phải của tab, “Mở liên kết ở chế độ chia màn hình” trên một đường link, hoặc Ctrl+Shift+S. Kéo vách ngăn giữa hai trang để đổi độ rộng; bấm đúp để chia đều.', sw('splitView')],
    ['appearance', 'Tab', 'Tab đổi màu theo trang web', 'Tab đang xem lấy màu logo của trang web (màu nổi bật nhất trong biểu tượng của trang). Logo chỉ có đen, trắng, xám thì lấy màu trang tự khai báo hoặc màu ở đầu trang; trang nền trắng và tab ẩn danh giữ màu mặc định.', sw('tabTint')],
    ['appearance', 'Tab', 'Xem trước tab khi di chuột', 'Hiện ảnh thu nhỏ của trang khi rê chuột lên tab.', sw('tabPreviews')],
    ['appearance', 'Tab', 'Xem trước liên kết khi di chuột', 'Rê chuột lên một liên kết trong trang để thấy ảnh, tiêu đề và mô tả của trang đó. Talvo chỉ tải phần đầu trang đích, không gửi đăng nhập và không chạy script của trang; không áp dụng cho tab ẩn danh và các liên kết như đăng xuất, xoá, thanh toán.', sw('linkPreviews')],
    ['appearance', 'Tab', 'Gợi ý tải video, nhạc đang phát', 'Khi trang phát một tệp video hoặc âm thanh trực tiếp (.mp4, .webm, .mp3…), thanh địa chỉ hiện nút “Tải video” để lưu tệp vào thư mục tải xuống. Không áp dụng cho các dịch vụ phát trực tuyến như YouTube, Netflix, Spotify.', sw('mediaDownload')],
    ['appearance', 'Tab', 'Xem nhanh khi Shift + bấm liên kết', 'Trang đích mở trong một khung nổi trên cửa sổ hiện tại thay vì cửa sổ mới. Esc hoặc bấm ra ngoài để đóng, “Mở thành tab” để giữ lại. Cũng có trong menu chuột phải của liên kết: “Xem nhanh”.', sw('peekShiftClick')],
    ['appearance', 'Tab', 'Liên kết từ ứng dụng khác mở trong cửa sổ nhỏ', 'Bấm một liên kết trong Zalo, Outlook, Slack… khi Talvo đang mở: trang hiện trong một cửa sổ nhỏ riêng, không chen vào các tab đang làm. Nút “Mở trong cửa sổ chính” chuyển nó thành tab. Mở cửa sổ nhỏ trống bằng Ctrl+Alt+N.', sw('smallWindowLinks')],
    ['appearance', 'Tab', 'Mỗi lần chỉ hiện tab của một hồ sơ', 'Thanh tab chỉ có các tab của hồ sơ đang dùng; bấm nhãn hồ sơ ở đầu thanh tab để chuyển. Tab của hồ sơ khác vẫn mở và chạy ở nền.', sw('profileSpaces')],
    ['appearance', 'Tab', 'Gộp tab theo hồ sơ', 'Khi hiện tab của mọi hồ sơ cùng lúc: xếp thành từng nhóm theo hồ sơ, có thể thu gọn.', sw('groupByProfile'), { id: 'group-by-profile' }],
    ['appearance', 'Thanh địa chỉ & thanh công cụ', 'Địa chỉ trên thanh địa chỉ', '“Rút gọn” chỉ hiện tên trang web (ví dụ: vnexpress.net); bấm vào thanh địa chỉ để thấy và sửa địa chỉ đầy đủ.', seg('urlDisplay', [['Rút gọn', 'short'], ['Đầy đủ', 'full']])],
    ['appearance', 'Thanh địa chỉ & thanh công cụ', 'Hiện nút Trang chủ', 'Nút ngôi nhà cạnh nút tải lại, mở trang chủ đặt ở mục Chung.', sw('showHomeButton')],
    ['appearance', 'Thanh địa chỉ & thanh công cụ', 'Hiện thanh dấu trang', 'Dấu trang nằm ngay dưới thanh địa chỉ · Ctrl+Shift+B.', sw('showBookmarksBar')],
    ['appearance', 'Thanh địa chỉ & thanh công cụ', 'Thanh bên nhuộm màu theo trang', 'Khi xếp tab dọc: thanh bên và thanh địa chỉ lấy màu nội dung trang đang xem, làm mờ phía sau. (Với tab ngang, thanh công cụ luôn là kính nhìn xuyên xuống trang.)', sw('ambientChrome')],
    ['appearance', 'Chuyển động & cuộn trang', 'Hiệu ứng chuyển động', 'Tab trượt khi mở, đóng, sắp xếp; menu và bảng hiện ra mượt mà. Tự tắt nếu Windows bật “giảm chuyển động”.', sw('motion')],
    ['appearance', 'Chuyển động & cuộn trang', 'Cuộn mượt', 'Mỗi nấc con lăn chuột trượt êm tới vị trí mới thay vì nhảy từng đoạn. Touchpad vốn đã mượt nên giữ nguyên. Trang nặng nhiều ảnh (như Pinterest) được trình duyệt tự cuộn để không bị giật. Tự tắt nếu Windows bật “giảm chuyển động”.', sw('smoothScroll')],
    ['privacy', 'Chặn quảng cáo & theo dõi', 'Chặn quảng cáo & trình theo dõi', 'Dùng bộ lọc EasyList, EasyPrivacy, uBlock, ABPVN… (chọn ở mục Bộ lọc quảng cáo).', sw('adblock')],
    ['privacy', 'Chặn quảng cáo & theo dõi', 'Ẩn phần tử quảng cáo trên trang', 'Lọc thẩm mỹ: ẩn khung quảng cáo trống còn sót lại.', sw('cosmeticFiltering')],
    ['privacy', 'Chặn quảng cáo & theo dõi', 'Ẩn banner xin phép cookie', 'Ẩn các hộp thoại “Chấp nhận cookie” gây phiền.', sw('blockCookieBanners')],
    ['privacy', 'Chặn quảng cáo & theo dõi', 'Ngăn chặn theo dõi', 'Mức bảo vệ tích hợp của WebView2.', sel('trackingPrevention', [['Nghiêm ngặt', 'strict'], ['Cân bằng', 'balanced'], ['Cơ bản', 'basic'], ['Tắt', 'none']]), { winOnly: true }],
    ['privacy', 'Chặn quảng cáo & theo dõi', 'Global Privacy Control', 'Gửi tín hiệu “Không bán/chia sẻ dữ liệu của tôi” tới trang web.', sw('globalPrivacyControl')],
    ['privacy', 'Cookie & kết nối', 'Chặn cookie bên thứ ba', 'Ngăn theo dõi chéo trang. Thay đổi có hiệu lực đầy đủ sau khi khởi động lại.', sw('blockThirdPartyCookies')],
    ['privacy', 'Cookie & kết nối', 'Chế độ chỉ HTTPS', 'Tự nâng cấp lên HTTPS; quay lại HTTP nếu trang không có HTTPS. Khi kết nối bảo mật bị lỗi chứng chỉ hoặc bị ngắt, Talvo hỏi bạn trước.', sw('httpsOnly')],
    ['privacy', 'Nâng cao', 'Công cụ nhà phát triển', 'Bật F12 và “Kiểm tra phần tử” trong tab. Để tắt nếu bạn không lập trình web: kẻ gian hay lừa người dùng dán mã vào đây để lấy tài khoản.', sw('devTools')],
    ['privacy', 'Mật khẩu & biểu mẫu', 'Đề nghị lưu mật khẩu', 'Hỏi lưu mật khẩu khi đăng nhập và tự điền lần sau (không áp dụng cho tab ẩn danh).', sw('savePasswords'), { winOnly: true }],
    ['privacy', 'Mật khẩu & biểu mẫu', 'Tự động điền biểu mẫu', 'Gợi ý tên, địa chỉ, email đã nhập trước đó.', sw('autofill'), { winOnly: true }],
    ['privacy', 'Ngoại lệ', 'Trang đã tắt lá chắn', 'Quảng cáo và cookie không bị chặn trên các trang này.', custom('chips-shield')],
    ['privacy', 'Ngoại lệ', 'Trang đã tuỳ chỉnh', 'Phông chữ, màu sắc, CSS riêng bạn đặt cho từng trang (nút bánh răng › Tuỳ chỉnh trang này, hoặc bấm biểu tượng ổ khoá trên thanh địa chỉ). Bấm × để trả trang về như cũ.', custom('chips-boosts')],
    ['privacy', 'Ngoại lệ', 'Phần tử đã ẩn', 'Quảng cáo, banner bạn đã tự xoá bằng “Ẩn phần tử gây phiền” (nút bánh răng hoặc bảng khiên). Bấm × để hiện lại.', custom('chips-hidden')],
    ['privacy', 'Dữ liệu duyệt web', 'Xoá dữ liệu duyệt web', 'Cookie, bộ nhớ đệm và lịch sử của hồ sơ hiện tại.', custom('clear-data')],
    ['extensions', 'Cài tiện ích', 'Chrome Web Store', 'Mở cửa hàng, tìm tiện ích bạn cần rồi bấm Thêm vào Talvo trên thanh địa chỉ hoặc ở cuối trang tiện ích.', custom('ext-store')],
    ['extensions', 'Cài tiện ích', 'Hoặc dán đường dẫn tiện ích', null, custom('ext-paste')],
    ['extensions', 'Cài tiện ích', 'Cài từ máy tính', 'Gói .crx / .zip, hoặc thư mục tiện ích đã giải nén (có manifest.json).', custom('ext-local')],
    ['sidebar', 'Thêm ứng dụng', 'Thêm ứng dụng', 'Chọn trong danh sách, hoặc ghim một địa chỉ bất kỳ.', custom('side-add')],
    ['sidebar', 'Tuỳ chọn', 'Hiện nút thanh bên trên thanh công cụ', 'Nút có số tin chưa đọc của các ứng dụng đang chạy.', sw('showSideButton')],
    ['sidebar', 'Tuỳ chọn', 'Chạy sẵn khi mở Talvo', 'Tải các ứng dụng đã ghim ngay từ đầu để thấy tin chưa đọc mà không cần mở bảng. Mỗi ứng dụng dùng thêm bộ nhớ.', sw('sideAutoload')],
    ['sidebar', 'Tuỳ chọn', 'Độ rộng bảng', 'Cũng đổi được bằng nút trên đầu bảng.', sel('sidePanelWidth')],
    ['limits', 'Bật / tắt', 'Áp dụng giới hạn thời gian', 'Tắt thì các hạn mức vẫn được giữ nhưng không đếm và không che trang.', sw('timeLimitsOn')],
    ['limits', 'Thêm trang', 'Thêm trang', 'Chọn nhanh một trang gợi ý hoặc nhập địa chỉ. Hạn mức áp dụng cả cho tên miền con (ví dụ: youtube.com gồm cả m.youtube.com).', custom('limit-add')],
    ['import', 'Nhập dữ liệu', 'Tìm trình duyệt trên máy', 'Mật khẩu và cookie không thể nhập vì được trình duyệt gốc mã hoá.', custom('import-scan'), { id: 'import-scan' }],
    ['import', 'Tự động', 'Tự động đồng bộ khi khởi động', 'Chưa chọn nguồn.', sw('autoSync'), { id: 'auto-sync' }],
    ['media', 'Phát nhạc & video', 'Phát YouTube trong nền', 'Nhạc/video tiếp tục phát khi chuyển tab, thu nhỏ cửa sổ. Điều khiển từ nút loa trên thanh công cụ.', sw('youtubeBackground')],
    ['media', 'Phát nhạc & video', 'Tự bỏ qua quảng cáo YouTube', 'Tua nhanh, tắt tiếng và bấm “Bỏ qua” quảng cáo video.', sw('youtubeSkipAds')],
    ['media', 'YouTube', 'Ẩn Shorts trên YouTube', 'Bỏ các dãy Shorts trên trang chủ, kết quả tìm kiếm, trang kênh và mục Shorts trong menu. Một Short mở từ nơi khác sẽ phát bằng trình phát thường.', sw('youtubeHideShorts')],
    ['media', 'YouTube', 'Ẩn gợi ý đè lên cuối video', 'Không hiện các ô video gợi ý che mất vài giây cuối, cũng như lưới gợi ý khi video kết thúc hoặc tạm dừng.', sw('youtubeHideEndCards')],
    ['media', 'YouTube', 'Chất lượng video mặc định', 'Video bắt đầu ở mức này (hoặc mức cao nhất video có, nếu thấp hơn). Đổi tay trên trình phát thì Talvo không đổi lại.', sel('youtubeQuality', [['YouTube tự chọn', 'auto'], ['2160p (4K)', '2160'], ['1440p', '1440'], ['1080p', '1080'], ['720p', '720'], ['480p', '480'], ['360p', '360']])],
    ['media', 'YouTube', 'Mở video ở chế độ rạp', 'Trình phát trải hết chiều ngang trang ngay khi mở video.', sw('youtubeTheater')],
    ['performance', 'Tab ngủ', 'Cho tab không dùng đi ngủ', 'Giải phóng RAM của tab lâu không dùng (trừ tab ghim và tab đang phát âm thanh).', sw('sleepingTabs')],
    ['performance', 'Tab ngủ', 'Ngủ sau', null, sel('sleepAfterMinutes', [['15 phút', '15'], ['30 phút', '30'], ['1 giờ', '60'], ['2 giờ', '120'], ['6 giờ', '360']])],
    ['performance', 'Tải trước', 'Tải trước trang', 'Khi con trỏ dừng trên một liên kết của trang đang xem, Talvo tải sẵn trang đó để bấm vào là mở gần như ngay. Trang web khác chỉ được tra sẵn địa chỉ máy chủ, không nhận yêu cầu nào trước khi bạn bấm.', seg('preload', [['Tắt', 'off'], ['Tiêu chuẩn', 'standard'], ['Tối đa', 'full']]), { id: 'preload' }],
    ['about', '', 'Thư mục dữ liệu', null, custom('data-dir')],
    ['about', '', 'Thống kê bảo vệ', null, custom('stats')],
  ].map(function (r) {
    var flags = r[5] || {};
    return { section: r[0], group: r[1], title: r[2], help: r[3], control: r[4], winOnly: !!flags.winOnly, id: flags.id || '' };
  });

  // The keys whose lists send numbers; every other list sends its text.
  var NUMERIC_KEYS = { sidePanelWidth: true, sleepAfterMinutes: true };

  var GLASS_HELP_WIN10 = 'Windows 10: “Tự động” dùng hiệu ứng làm mờ; Acrylic có thể giật khi kéo cửa sổ.';

  function sectionOf(fragment) {
    var id = String(fragment == null ? '' : fragment).replace(/^#/, '');
    for (var i = 0; i < SECTIONS.length; i++) {
      if (SECTIONS[i].id === id) return id;
    }
    return SECTIONS[0].id;
  }

  // Whole minutes, rounded up from seconds.
  function duration(seconds) {
    var s = Number(seconds);
    var m = isFinite(s) && s > 0 ? Math.ceil(s / 60) : 0;
    return minutesText(m);
  }

  function minutesText(minutes) {
    var m = Math.max(0, Math.round(Number(minutes) || 0));
    if (m < 60) return m + ' phút';
    var h = Math.floor(m / 60);
    var rest = m % 60;
    return h + ' giờ' + (rest ? ' ' + rest + ' phút' : '');
  }

  var STANDARD_MINUTES = [5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 240, 360];
  var ADD_MINUTES = [[15, '15 phút'], [30, '30 phút'], [45, '45 phút'], [60, '1 giờ'], [90, '1 giờ 30'], [120, '2 giờ'], [180, '3 giờ']];

  // The standard choices and the row's own value, sorted, each once.
  function minuteChoices(own) {
    var list = STANDARD_MINUTES.slice();
    var v = Number(own);
    if (isFinite(v) && v > 0 && Math.round(v) === v && list.indexOf(v) < 0) list.push(v);
    return list.sort(function (a, b) { return a - b; });
  }

  var FONT_NAMES = { sans: 'không chân', serif: 'có chân', mono: 'đơn cách' };
  var LOOK_NAMES = { dark: 'tối', warm: 'ấm', gray: 'xám' };

  function boostLabel(host, boost) {
    return String(host) + (boost && boost.on === false ? ' · đang tắt' : '');
  }

  function boostTooltip(boost) {
    var b = boost || {};
    var parts = [];
    if (b.font && FONT_NAMES[b.font]) parts.push('chữ ' + FONT_NAMES[b.font]);
    if (b.look && LOOK_NAMES[b.look]) parts.push('màu ' + LOOK_NAMES[b.look]);
    if (typeof b.css === 'string' && b.css.trim()) parts.push('CSS riêng');
    return parts.join(', ');
  }

  var KIND_NAMES = { ads: 'Quảng cáo', privacy: 'Theo dõi', cookies: 'Cookie', regional: 'Việt Nam', annoyances: 'Phiền nhiễu' };

  // The second line of a filter list's row.
  function filterLine(list) {
    var l = list || {};
    var kind = KIND_NAMES[l.kind] || String(l.kind == null ? '' : l.kind);
    var url = String(l.url == null ? '' : l.url).replace(/^https?:\/\//, '').slice(0, 60);
    return [kind, l.cached ? 'Đã tải' : 'Chưa tải', url].filter(Boolean).join(' · ');
  }

  function filterStatus(filters) {
    var f = filters || {};
    var text = String(f.status == null ? '' : f.status);
    var rules = Number(f.rules) || 0;
    return rules ? text + ' · ' + rules.toLocaleString('vi-VN') + ' quy tắc' : text;
  }

  // The filter-list ids after one list is switched on or off, in their earlier order.
  function toggledIds(ids, id, on) {
    var list = (Array.isArray(ids) ? ids : []).filter(function (x) { return x !== id; });
    if (on) list.push(id);
    return list;
  }

  // An import choice: the profile's name and what it holds.
  function importLabel(profile) {
    var p = profile || {};
    var holds = [];
    if (p.hasBookmarks) holds.push('dấu trang');
    if (p.hasHistory) holds.push('lịch sử');
    return String(p.name == null ? '' : p.name) + ' — ' + holds.join(', ');
  }

  function syncLine(source) {
    if (!source || typeof source !== 'object') return 'Chưa chọn nguồn (bấm “Quét” và tick “Tự động đồng bộ”).';
    return 'Nguồn: ' + String(source.browser || '') + ' — ' + String(source.profilePath || '');
  }

  function preloadNote(value, speculation) {
    if (value === 'off') return 'Đang tắt: trang chỉ bắt đầu tải sau khi bạn bấm.';
    if (value === 'standard') {
      return 'Tiêu chuẩn: tải sẵn nội dung trang khi con trỏ dừng trên liên kết. Không tải trước khi máy đang bật tiết kiệm dữ liệu.';
    }
    if (value === 'full') {
      return speculation
        ? 'Tối đa: ngoài tải sẵn, Talvo còn dựng sẵn trang ở nền nên trang hiện ra tức thì — đổi lại tốn thêm RAM và dung lượng mạng. WebView2 trên máy này có hỗ trợ dựng sẵn.'
        : 'Tối đa: WebView2 trên máy này chưa hỗ trợ dựng sẵn trang, nên mức này hiện hoạt động giống Tiêu chuẩn. Cập nhật Microsoft Edge WebView2 Runtime để dùng được.';
    }
    return '';
  }

  var WIDTH_NAMES = ['Hẹp', 'Vừa', 'Rộng'];

  // [label, value] per side-panel width; the three standard widths when the list is missing.
  function widthChoices(widths) {
    var list = Array.isArray(widths) && widths.length ? widths : [380, 460, 560];
    return list.map(function (w, i) {
      var n = Number(w);
      var name = WIDTH_NAMES[i];
      return [(name ? name + ' (' : '(') + n + 'px)', String(n)];
    });
  }

  // The version line of the about section; on Linux the engine is named for what it is.
  function versionLine(version, engineVersion, linux) {
    var v = engineVersion == null || engineVersion === '' ? '—' : String(engineVersion);
    return 'Phiên bản ' + String(version == null ? '' : version) + ' · ' + (linux ? 'Chromium ' : 'WebView2 ') + v;
  }

  // A time-limit row's status line, or empty text.
  function limitStatus(row) {
    var r = row || {};
    if (r.state === 'over') return 'Đã hết';
    if (r.state === 'warning') return 'Sắp hết — còn ' + duration(Math.max(0, (Number(r.allowed) || 0) - (Number(r.used) || 0)));
    if (r.state === 'skipped') return 'Hôm nay không tính';
    return '';
  }

  function usedLine(row) {
    var r = row || {};
    var used = Number(r.used) > 0 ? duration(r.used) : 'chưa dùng';
    return 'Hôm nay ' + used + ' / ' + duration(r.allowed);
  }

  return {
    SECTIONS: SECTIONS,
    HINTS: HINTS,
    ROWS: ROWS,
    NUMERIC_KEYS: NUMERIC_KEYS,
    ADD_MINUTES: ADD_MINUTES,
    GLASS_HELP_WIN10: GLASS_HELP_WIN10,
    sectionOf: sectionOf,
    duration: duration,
    minutesText: minutesText,
    minuteChoices: minuteChoices,
    boostLabel: boostLabel,
    boostTooltip: boostTooltip,
    filterLine: filterLine,
    filterStatus: filterStatus,
    toggledIds: toggledIds,
    importLabel: importLabel,
    syncLine: syncLine,
    preloadNote: preloadNote,
    widthChoices: widthChoices,
    versionLine: versionLine,
    limitStatus: limitStatus,
    usedLine: usedLine,
  };
});
