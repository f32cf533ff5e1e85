/*
 * Checks how a connection reuses prepared statements, on an in-memory database. A lease from
 * cached() returns its statement when it goes out of scope, and a later lease of the same text
 * must behave like a new statement.
 */
#include "core/history/sqlite.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo_browser::core::history::sqlite {
namespace {

TEST(HistorySqlite, CachedStatementsComeBackResetAndUnbound) {
  auto db = Connection::open(":memory:");
  ASSERT_TRUE(db.has_value());
  {
    auto stmt = db->cached("SELECT ?1");
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE((*stmt)->bind(1, std::int64_t{5}).has_value());
    ASSERT_TRUE((*stmt)->step().value_or(false));
    EXPECT_EQ((*stmt)->integer(0).value_or(0), 5);
    // Two leases of one text at once each get a statement of their own.
    auto second = db->cached("SELECT ?1");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE((*second)->handle(), (*stmt)->handle());
  }
  // Both leases ended with the block above, so a statement that has run and held 5 may be handed
  // out here.
  auto again = db->cached("SELECT ?1");
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE((*again)->step().value_or(false)) << "reset: it runs from the start";
  EXPECT_FALSE((*again)->integer(0).has_value()) << "unbound: the parameter is null again";
}

TEST(HistorySqlite, MoreTextsThanTheCacheHoldsStillRun) {
  auto db = Connection::open(":memory:");
  ASSERT_TRUE(db.has_value());
  for (int round = 0; round < 2; ++round) {
    // Four texts more than the cache holds force some out, and the second round asks for the same
    // texts again.
    for (std::size_t i = 0; i < kCacheSize + 4; ++i) {
      auto stmt = db->cached("SELECT " + std::to_string(i));
      ASSERT_TRUE(stmt.has_value());
      ASSERT_TRUE((*stmt)->step().value_or(false));
      EXPECT_EQ((*stmt)->integer(0).value_or(-1), static_cast<std::int64_t>(i));
    }
  }
  auto bad = db->cached("SELEKT 1");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "near \"SELEKT\": syntax error");
}

}  // namespace
}  // namespace talvo_browser::core::history::sqlite
