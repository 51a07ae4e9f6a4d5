/*
 * Tests ConfigVariableStore: names are matched without regard to case, and typed getters return
 * null when the stored type differs. valueOr falls back when a getter finds nothing. Registering a
 * name again replaces and destroys the old variable, and each variable type has a text form.
 */
#include "app/ConfigVariableStore.h"

#include <gtest/gtest.h>

namespace
{

// Counts destructions, to show that a replaced variable is really destroyed.
struct CountedBool : TypedConfigVariable<bool>
{
    explicit CountedBool(int& destroyed) : TypedConfigVariable<bool>(false, true), destroyed(destroyed) {}
    // destroyed refers to the test's local counter, so the store must destroy this variable before
    // that counter goes out of scope.
    ~CountedBool() override { ++destroyed; }
    int& destroyed;
};

} // namespace

TEST(ConfigVariableStore, NamesIgnoreCaseAndGettersCheckTheType)
{
    ConfigVariableStore store;
    store.add<bool>("Fullscreen", true);
    store.add<int32_t>("LoopCount", -1);
    store.add<uint32_t>("DebugLevel", 0);
    store.add<std::string>("RenderPipeline", "highend");
    store.add<Int2>("Resolution", Int2{1280, 720});
    // An empty name is still a key; getString("") finds it below.
    store.add<std::string>("", "empty name");

    ASSERT_NE(store.getBool("FULLSCREEN"), nullptr);
    EXPECT_TRUE(store.getBool("fullScreen")->value);
    // Both spellings return the same pointer, so there is one entry per folded name, not one per
    // spelling.
    EXPECT_EQ(store.find("fullscreen"), store.find("Fullscreen"));
    EXPECT_EQ(store.getInt("loopcount")->value, -1);
    EXPECT_EQ(store.getUInt("DEBUGLEVEL")->value, 0u);
    EXPECT_EQ(store.getString("renderpipeline")->value, "highend");
    EXPECT_EQ(store.getInt2("RESOLUTION")->value.y, 720);
    EXPECT_EQ(store.getString("")->value, "empty name");

    // A wrong type finds nothing although the name exists; an unknown name finds nothing.
    EXPECT_EQ(store.getInt("Fullscreen"), nullptr);
    EXPECT_EQ(store.getUInt("LoopCount"), nullptr);
    EXPECT_EQ(store.getInt("DebugLevel"), nullptr);
    EXPECT_EQ(store.getBool("RenderPipeline"), nullptr);
    EXPECT_EQ(store.getString("Resolution"), nullptr);
    EXPECT_EQ(store.get<Float2>("Resolution"), nullptr);
    EXPECT_EQ(store.find("Missing"), nullptr);
    EXPECT_EQ(store.getBool("Missing"), nullptr);

    // Reading a value: the variable's, or the fallback where a getter finds nothing.
    EXPECT_EQ(store.valueOr<int32_t>("LOOPCOUNT", 5), -1);
    EXPECT_EQ(store.valueOr<std::string>("RenderPipeline", "lowend"), "highend");
    // The name exists but holds a bool, so the int32_t lookup fails and the fallback 5 comes back.
    EXPECT_EQ(store.valueOr<int32_t>("Fullscreen", 5), 5);
    EXPECT_EQ(store.valueOr<std::string>("Missing", "lowend"), "lowend");

    store.clear();
    EXPECT_EQ(store.find("Fullscreen"), nullptr);
}

TEST(ConfigVariableStore, RegisteringAgainReplacesAndDestroysEvenReadOnly)
{
    ConfigVariableStore store;
    int destroyed = 0;
    store.add<bool>("Paused", std::make_unique<CountedBool>(destroyed));
    // readOnly is set through find's pointer and does not block the replacement below.
    store.find("Paused")->readOnly = true;

    // Another case, another type: one variable per folded name, the old one is gone.
    TypedConfigVariable<Int2>* replacement = store.add<Int2>("PAUSED", Int2{3, 4});
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(store.find("paused"), replacement);
    // The replacement is a new variable, so it does not inherit the old readOnly flag.
    EXPECT_FALSE(replacement->readOnly);
    EXPECT_EQ(store.getBool("Paused"), nullptr);
    EXPECT_EQ(store.getInt2("Paused")->value.x, 3);

    store.add<bool>("Other", std::make_unique<CountedBool>(destroyed));
    store.clear();
    // The count is 1 from the replacement plus 1 from clear destroying "Other".
    EXPECT_EQ(destroyed, 2);
}

TEST(ConfigVariableStore, TextForms)
{
    // Int2 prints x, then 'x', then y, keeping minus signs, as the next case shows.
    EXPECT_EQ(TypedConfigVariable<Int2>(false, Int2{1280, 720}).toString(), "1280x720");
    EXPECT_EQ(TypedConfigVariable<Int2>(false, Int2{-1, 0}).toString(), "-1x0");
    EXPECT_EQ(TypedConfigVariable<bool>(false, true).toString(), "true");
    EXPECT_EQ(TypedConfigVariable<bool>(false, false).toString(), "false");
    // The string is printed as it is, with ${ASSETS_PATH} left unexpanded and the space kept.
    EXPECT_EQ(TypedConfigVariable<std::string>(false, "${ASSETS_PATH}/a b").toString(), "${ASSETS_PATH}/a b");
}
