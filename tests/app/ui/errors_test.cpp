/*
 * Checks that ReportUncaughtException shows an exception's own text as a warning and returns true,
 * while a database error marking a lost session shows nothing, returns false and leaves the store
 * connected again.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "app/Application.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "StoredRows.h"
#include "TestEnv.h"

TEST(UncaughtErrors, ShownAsWarningsWithTheirText)
{
    TestEnv env(false);
    EXPECT_TRUE(ReportUncaughtException(std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_TRUE(ReportUncaughtException(std::make_exception_ptr(DbError("UNIQUE constraint failed", "19"))));
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[0].text, "disk full");
    EXPECT_EQ(env.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages[0].caption, "Warning");
    EXPECT_EQ(env.messages[1].text, "UNIQUE constraint failed");
}

TEST(UncaughtErrors, LostSessionIsReopenedSilently)
{
    TestEnv env;
    DM->Db().close();
    // The third DbError argument flags the lost session. The store is closed first, so Connected
    // afterwards proves it was reopened.
    EXPECT_FALSE(ReportUncaughtException(std::make_exception_ptr(DbError("gone", {}, true))));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_TRUE(DM->Connected());
    EXPECT_EQ(ReadUserRows().size(), 0u);
}
