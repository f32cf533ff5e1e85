/*
 * Checks the readers that turn words from messages into enum values, the key made from a host
 * name, and the decoder for a picture sent as a data URL. The words are matched exactly, case and
 * spaces included. For the pictures, b64() encodes known bytes, so that the accepted and refused
 * inputs can be built from the same payload.
 */
#include "core/ipc/cmd_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace talvo_browser::core::ipc {
namespace {

// An unknown word gives nullopt in most of these readers, but two have a fallback: split_action()
// ends the preview and ext_page() opens the popup page. "Off" and "Options" show this.
TEST(ActionWords, ExactWordsAndTheirFallbacks) {
  EXPECT_EQ(split_action("divider"), SplitAction::Divider);
  EXPECT_EQ(split_action("cancel"), SplitAction::EndPreview);
  EXPECT_EQ(split_action("Off"), SplitAction::EndPreview);
  EXPECT_EQ(mini_player_action("toggle"), MiniPlayerAction::Toggle);
  EXPECT_EQ(mini_player_action("Open"), std::nullopt);
  EXPECT_EQ(side_panel_action("resizeTo"), SidePanelAction::ResizeTo);
  EXPECT_EQ(side_panel_action("popOut"), SidePanelAction::PopOut);
  EXPECT_EQ(side_panel_action("resizeto"), std::nullopt);
  EXPECT_TRUE(side_panel_drag_done(std::string("done")));
  EXPECT_FALSE(side_panel_drag_done(std::string("Done")));
  // An absent word counts as not done.
  EXPECT_FALSE(side_panel_drag_done(std::nullopt));
  EXPECT_EQ(download_item_action("retry"), DownloadItemAction::Retry);
  EXPECT_EQ(download_item_action(" open"), std::nullopt);
  // The word and the enumerator differ here: "webview" is the message's word for Page.
  EXPECT_EQ(downloads_menu_action("webview"), DownloadsMenuAction::Page);
  EXPECT_EQ(downloads_menu_action("clearAll"), DownloadsMenuAction::ClearAll);
  EXPECT_EQ(time_limit_action("extend15"), TimeLimitAction::Extend15);
  EXPECT_EQ(time_limit_action("extend10"), std::nullopt);
  EXPECT_EQ(switched_off_feature("pageFrames"), SwitchedOffFeature::PageFrames);
  EXPECT_EQ(switched_off_feature("TabMemory"), std::nullopt);
  EXPECT_EQ(ext_page("options"), ExtPage::Options);
  EXPECT_EQ(ext_page("popup"), ExtPage::Popup);
  EXPECT_EQ(ext_page("Options"), ExtPage::Popup);
}

TEST(PopupHostKey, TrimsDropsEveryLeadingWwwThenLowers) {
  EXPECT_EQ(popup_host_key(" www.Shop.A.B "), "shop.a.b");
  EXPECT_EQ(popup_host_key("www.www.a.b"), "a.b");
  EXPECT_EQ(popup_host_key("WWW.Shop.A.B"), "www.shop.a.b");
  // The literal is split because a hex escape takes every hex digit that follows it, and the a of
  // "a.b" would be read as part of \xA0.
  EXPECT_EQ(popup_host_key("\xC2\xA0" "a.b\xE3\x80\x80"), "a.b");  // U+00A0 and U+3000
  EXPECT_EQ(popup_host_key("www."), "");
}

// Base64 of the given bytes (test data only).
std::string b64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Without the cast to unsigned char, a byte from 0x80 up could be negative and would set the
    // bits above the group.
    unsigned g = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) g |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) g |= static_cast<unsigned char>(bytes[i + 2]);
    out += abc[(g >> 18) & 63];
    out += abc[(g >> 12) & 63];
    // Missing bytes become padding: the four bytes FF D8 FF E0 give "/9j/4A==", a full group and
    // then one byte with two signs.
    out += i + 1 < bytes.size() ? abc[(g >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? abc[g & 63] : '=';
  }
  return out;
}

TEST(NewtabPicture, AcceptsRasterPicturesOnly) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  // The length is passed because the literal contains zero bytes, at the first of which a plain C
  // string would end.
  const std::string webp = std::string("RIFF\0\0\0\0WEBPVP8 ", 16);
  auto ok = newtab_picture("data:image/png;base64," + b64(png));
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(ok->begin(), ok->end()), png);
  // Whitespace around the payload is accepted, while a line break inside it is refused below.
  EXPECT_TRUE(newtab_picture("data:image/jpeg;base64,  " + b64("\xFF\xD8\xFF\xE0") + "\n"));
  EXPECT_TRUE(newtab_picture("data:image/gif;base64," + b64("GIF89a")));
  EXPECT_TRUE(newtab_picture("data:image/webp;base64," + b64(webp)));
  // The bytes decide, not the subtype: a PNG is accepted under image/x, and further parameters may
  // stand before the Base64 mark.
  EXPECT_TRUE(newtab_picture("data:image/x;charset=y;base64," + b64(png)));

  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const std::string ico = std::string("\0\0\1\0", 4);
  // The PNG is 12 bytes long and encodes to 16 characters; dropping the last one leaves 15, which
  // is not a multiple of four.
  const std::string body = b64(png);
  const std::vector<std::string> refused = {
      "data:image/png;base64" + body,              // no comma
      "DATA:image/png;base64," + body,             // capitals
      "data:image/png," + body,                    // no Base64 mark
      "data:application/octet-stream;base64," + body,
      "data:image/svg+xml;base64," + b64(svg),
      "data:image/x-icon;base64," + b64(ico),
      "data:image/png;base64," + body.substr(0, 4) + "\n" + body.substr(4),  // break inside
      "data:image/png;base64," + body.substr(0, body.size() - 1),            // padding missing
      "data:image/png;base64,iVBORx==",                                      // bits left over
      "data:image/png;base64,",
  };
  for (const auto& r : refused) EXPECT_FALSE(newtab_picture(r)) << r.substr(0, 40);
}

TEST(NewtabPicture, PayloadSizeLimit) {
  // A JPEG head, then padding to the exact length; "A" decodes to zero bytes.
  std::string exact = b64("\xFF\xD8\xFF");
  // Fills up to exactly the limit, counting the four characters of the head.
  exact += std::string(kNewtabPictureMaxBase64 - exact.size(), 'A');
  EXPECT_TRUE(newtab_picture("data:image/jpeg;base64," + exact));
  // Four more characters keep the length a multiple of four, so the size is the only reason to
  // refuse it.
  EXPECT_FALSE(newtab_picture("data:image/jpeg;base64," + exact + "AAAA"));
}

}  // namespace
}  // namespace talvo_browser::core::ipc
