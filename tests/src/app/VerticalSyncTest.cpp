#include "app/VerticalSync.h"

#include "app/ConfigVariableStore.h"

#include <gtest/gtest.h>

TEST(VerticalSync, FollowsDemoModeAndAMissingSettingMeansDemo)
{
    ConfigVariableStore store;
    EXPECT_TRUE(presentWithVerticalSync(store));
    store.add<bool>("DemoMode", false);
    EXPECT_FALSE(presentWithVerticalSync(store));
    store.add<bool>("demomode", true);
    EXPECT_TRUE(presentWithVerticalSync(store));
    store.add<int32_t>("DemoMode", 0); // another type is no demo-mode setting
    EXPECT_TRUE(presentWithVerticalSync(store));
}
