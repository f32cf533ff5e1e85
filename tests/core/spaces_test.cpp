/*
 * Checks the rules for spaces, which belong to a profile and live together in one list. Id 0 is
 * each profile's default space and may be absent from the list, in which case it is supplied when
 * read and stored on its first update. Other ids are shared out across all profiles. add_space
 * picks the id, name and colour, and dedupe_spaces repairs a list that breaks the rules.
 */
#include "core/spaces.h"

#include <gtest/gtest.h>

namespace talvo_browser::core::spaces {
namespace {

Space sp(std::uint32_t id, std::string profile, std::string name, std::string color = "#5291DE") {
  return Space{id, std::move(profile), std::move(name), std::move(color)};
}

TEST(Spaces, CleanName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Work  ", "Work"},
      {"Wo\nrk\t!", "Work!"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {" \t\x01\u00a0 \x7f", ""},
      {"\x01 a", "a"},  // trimmed again after the control character went
      {std::string(31, 'x') + "\x02 y", std::string(31, 'x')},  // cut after the space, trimmed again
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(clean_name(in), out) << in;
}

TEST(Spaces, SpacesOfProfileStartWithTheDefaultSpace) {
  EXPECT_EQ(spaces_of_profile({}, "any"), (std::vector<Space>{sp(0, "any", "Chung", "#8A94A6")}));
  // The default space moves to the front although it is stored third; the others keep list order,
  // so id 2 stays ahead of id 1.
  const std::vector<Space> list = {sp(2, "p", "B"), sp(0, "q", "Q0"), sp(0, "p", "Home", "#123456"), sp(1, "p", "A")};
  EXPECT_EQ(spaces_of_profile(list, "p"),
            (std::vector<Space>{sp(0, "p", "Home", "#123456"), sp(2, "p", "B"), sp(1, "p", "A")}));
  EXPECT_EQ(default_space(), sp(0, "", "Chung", "#8A94A6"));
}

TEST(Spaces, AddSpaceNamesAndColours) {
  std::vector<Space> list;
  EXPECT_EQ(add_space(list, "p", ""), (Added{true, 1}));
  EXPECT_EQ(list.back(), sp(1, "p", "Space 2", "#5291DE"));
  EXPECT_EQ(add_space(list, "p", ""), (Added{true, 2}));
  EXPECT_EQ(list.back(), sp(2, "p", "Space 3", "#4DA6A1"));
  // The id continues at 3 from the other profile, but the colours start over for q.
  EXPECT_EQ(add_space(list, "q", "  Mine\n "), (Added{true, 3}));
  EXPECT_EQ(list.back(), sp(3, "q", "Mine", "#5291DE"));

  // A default space named "Space 2" and a colour in small letters are taken into account.
  std::vector<Space> named = {sp(0, "p", "Space 2", "#8A94A6"), sp(4, "p", "x", "#5291de")};
  EXPECT_EQ(add_space(named, "p", ""), (Added{true, 5}));
  EXPECT_EQ(named.back(), sp(5, "p", "Space 3", "#4DA6A1"));

  std::vector<Space> full;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(add_space(full, "p", "").added);
  const auto before = full;
  EXPECT_EQ(add_space(full, "p", ""), (Added{false, 0}));
  EXPECT_EQ(full, before);
  // Seven colours in use: the eighth space takes 1 + id mod 7.
  EXPECT_EQ(full.back().color, kPalette[1 + 8 % 7]);
}

TEST(Spaces, AddSpaceNeverReusesTheDefaultIdAfterTheTop) {
  // One more than the highest id would wrap round to 0, the default space. The lowest free id is
  // used, and 1 is taken by the other profile, leaving 2.
  std::vector<Space> list = {sp(4294967295u, "p", "top"), sp(1, "q", "one")};
  const Added added = add_space(list, "p", "");
  EXPECT_TRUE(added.added);
  EXPECT_EQ(added.id, 2u);
}

TEST(Spaces, ExistsAndUpdate) {
  std::vector<Space> list = {sp(3, "p", "x")};
  EXPECT_TRUE(space_exists({}, "anyone", 0));
  EXPECT_TRUE(space_exists(list, "p", 3));
  EXPECT_FALSE(space_exists(list, "q", 3));

  EXPECT_FALSE(update_space(list, "q", 3, "n", {}));
  EXPECT_TRUE(update_space(list, "p", 0, {}, {}));  // stores the default space first
  EXPECT_EQ(list.back(), sp(0, "p", "Chung", "#8A94A6"));
  EXPECT_TRUE(update_space(list, "p", 0, " Home ", "#abcdef"));
  EXPECT_EQ(list.back(), sp(0, "p", "Home", "#ABCDEF"));
  // A bad colour or a blank name leaves that field as it was, and the update still reports true
  // because the space exists.
  for (const char* bad : {"abcdef", "#abcde", "#abcdeg"}) {
    EXPECT_TRUE(update_space(list, "p", 3, " \n ", bad));
    EXPECT_EQ(list.front(), sp(3, "p", "x"));
  }
  EXPECT_FALSE(is_hex_color("#ABCDEF0"));
  EXPECT_TRUE(is_hex_color("#09afAF"));
}

TEST(Spaces, Dedupe) {
  std::vector<Space> list = {
      sp(1, "p", "first"), sp(1, "p", "second"), sp(2, "", "no profile"), sp(4, "p", "  "),
      sp(0, "p", "", "red"), sp(3, "p", "x"), sp(3, "q", "same id elsewhere"), sp(0, "q", "keeps id 0", "#abcdef"),
  };
  for (std::uint32_t id = 10; id < 16; ++id) list.push_back(sp(id, "p", "n" + std::to_string(id)));
  // Id 1 repeats and the empty profile is invalid, so both entries go. Id 3 in q goes too, since
  // ids other than 0 must be unique across profiles. The blank name of id 4 becomes "Space 5", and
  // the default space's blank name and bad colour are replaced. For p that leaves 1, 4, 3 and 10
  // to 14, which makes eight.
  dedupe_spaces(list);
  std::vector<Space> want = {sp(1, "p", "first"), sp(4, "p", "Space 5"), sp(0, "p", "Chung", "#8A94A6"),
                             sp(3, "p", "x"), sp(0, "q", "keeps id 0", "#abcdef")};
  for (std::uint32_t id = 10; id < 15; ++id) want.push_back(sp(id, "p", "n" + std::to_string(id)));
  EXPECT_EQ(list, want);  // p keeps 8 non-default entries; 15 is the ninth
}

}  // namespace
}  // namespace talvo_browser::core::spaces
