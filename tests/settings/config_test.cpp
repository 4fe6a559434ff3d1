#include <gtest/gtest.h>

#include "settings/Config.h"
#include "TestEnv.h"

TEST(ConfigDefaults, NoFilesGiveTableDefaults)
{
    TestEnv env(false);
    EXPECT_TRUE(Config->ForceProject);
    EXPECT_EQ(Config->DataPath, Config->AllUsersCommonDataPath + "Data/");
}
