// The new-tab page's own picture: what the upload accepts, where it goes and who may read it.
#include <gtest/gtest.h>

#include <string>

#include "app_state_fixture.h"
#include "core/base64/base64.h"
#include "core/ipc/cmd.h"
#include "core/paths/paths.h"
#include "core/vault/vault.h"
#include "test_support.h"
#include "win/state/state.h"
#include "win/commands/commands.h"
#include "win/sys/scheme_server.h"

namespace talvo_browser::win::commands {
namespace {

namespace fs = std::filesystem;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "picture";
const std::string kGif = "GIF89a-picture";
// The length of 16 keeps the three zero bytes after \x10. Without it the string would end there,
// after five bytes.
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
// The first byte is zero, so without the explicit length this head would be an empty string.
const std::string kIco = std::string("\0\0\1\0\1\0", 6) + "icon";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

// Adds the comma between head and payload itself, so a head is passed without one.
std::string url(const std::string& head, const std::string& bytes) { return head + "," + core::base64::encode(bytes); }

// A picture is taken only if the head, the Base64 text and the first decoded bytes all pass. Most
// refused cases spoil just one of these, and the case name is printed on failure.
TEST(NewtabPicture, OnlyBase64RasterPicturesUnderAnImageHead) {
  struct Case {
    const char* what;
    std::string data;
    bool taken;
  };
  const std::string png64 = core::base64::encode(kPng);
  // kPng has 15 bytes, a multiple of three, so its Base64 needs no padding. One byte more makes
  // 16, which ends in "==", and cutting at the first '=' gives the missing padding case.
  const std::string padded = core::base64::encode(kPng + "x");
  // The PNG head followed by zero bits, 16 MiB of text exactly: within the size rule.
  std::string largest = core::base64::encode(std::string("\x89PNG\r\n\x1a\n\0", 9));
  // Nine bytes encode to 12 characters without padding, so the text can be continued with 'A', the
  // Base64 digit for six zero bits. The length stays a multiple of four, and the "AAAA" of the
  // next case adds a whole group, so only its size can be the reason for refusal.
  largest.resize(16777216, 'A');
  const Case cases[] = {
      {"png", url("data:image/png;base64", kPng), true},
      {"jpeg", url("data:image/jpeg;base64", kJpeg), true},
      {"gif", url("data:image/gif;base64", kGif), true},
      {"webp", url("data:image/webp;base64", kWebp), true},
      {"any head of an image", url("data:image/whatever;charset=x;base64", kPng), true},
      {"space around the payload", "data:image/png;base64,  " + png64 + "\n", true},
      {"the largest payload", "data:image/png;base64," + largest, true},
      {"one step over", "data:image/png;base64," + largest + "AAAA", false},
      {"no comma", "data:image/png;base64" + png64, false},
      {"capitals", url("DATA:image/png;base64", kPng), false},
      {"no Base64 mark", url("data:image/png", kPng), false},
      {"another type", url("data:application/octet-stream;base64", kPng), false},
      {"svg", url("data:image/svg+xml;base64", kSvg), false},
      {"ico", url("data:image/x-icon;base64", kIco), false},
      {"a line break inside", "data:image/png;base64," + png64.substr(0, 4) + "\n" + png64.substr(4), false},
      {"missing padding", "data:image/png;base64," + padded.substr(0, padded.find('=')), false},
      {"not a picture", url("data:image/png;base64", "hello there"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newtab_picture(c.data).has_value(), c.taken) << c.what;
  }
  // What comes back is the decoded picture, not the data URL or its Base64 text.
  EXPECT_EQ(newtab_picture(url("data:image/png;base64", kPng)), kPng);
}

struct NewtabUpload : ::testing::Test {
  talvo_browser::testing::TempDir data;
  // Declared after data because it is built from that folder's path; members are initialised in
  // order of declaration.
  testing::AppStateFixture f{data.path()};

  // The key is set through static calls and so is not tied to one fixture object; TearDown unloads
  // it again so that the next test does not inherit it.
  void SetUp() override { core::vault::VaultKey::set_for_testing(std::nullopt); }
  void TearDown() override { core::vault::VaultKey::unload_for_testing(); }

  void upload(const std::string& data_url) {
    core::ipc::Cmd cmd{core::ipc::Cmd::NewtabUpload{data_url}};
    handle_cmd(f.state, std::move(cmd), CmdSource::page(7));
  }
  // Asks for the picture the way a page's request would, with the initiator as the only part that
  // varies. The asset table is empty, so the body cannot come from there.
  std::optional<platform::SchemeResponse> ask(const std::string& initiator) {
    platform::SchemeRequest r;
    r.host = "localhost";
    r.path = "/newtab-bg";
    r.query = "v=1";
    r.method = "GET";
    r.url = "https://talvo.localhost/newtab-bg?v=1";
    r.environment = "talvo-default";
    r.initiator = initiator;
    platform::AssetTable none;
    return sys::answer_scheme(r, none, images, f.state.data_dir);
  }
  app::ImageStore images;
};

// The refused SVG goes first, while there is no file yet, so the checks after it show that a
// refusal writes nothing, leaves the setting alone and gives even the program's own page no
// answer.
TEST_F(NewtabUpload, StoresThePictureNamesItAndServesItToOwnPagesOnly) {
  const fs::path file = data.path() / core::paths::kNewTabBackgroundFile;
  upload(url("data:image/svg+xml;base64", kSvg));
  EXPECT_FALSE(fs::exists(file)) << "refused silently";
  EXPECT_EQ(f.state.settings.newtab_bg, "default");
  EXPECT_FALSE(ask("https://talvo.localhost"));

  upload(url("data:image/png;base64", kPng));
  ASSERT_TRUE(fs::exists(file));
  // The file is compared after vault decryption, while the answer to the page further down must
  // already hold the plain picture bytes.
  EXPECT_EQ(core::vault::decrypt(talvo_browser::testing::read_file(file)).value(), kPng);
  // Only the prefix is checked; the test leaves open what follows it.
  EXPECT_TRUE(f.state.settings.newtab_bg.starts_with("custom:")) << f.state.settings.newtab_bg;
  EXPECT_TRUE(f.state.settings_dirty);
  auto served = ask("https://talvo.localhost");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->mime_type, "image/png");
  EXPECT_EQ(served->body, kPng);
  EXPECT_FALSE(ask("https://evil.example")) << "the user's own picture is not for web pages";
}

}  // namespace
}  // namespace talvo_browser::win::commands
