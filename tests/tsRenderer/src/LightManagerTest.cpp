/*
 * Checks how LightManager holds back light creation, removal and value changes until update, then
 * reports them to each listener for each of three kinds. A kind's report carries the active array,
 * the moves that filled holes left by removals, and the indices of added and changed lights. All
 * indices are positions in the active array after the moves. Removed lights keep their values but
 * stay out of reports, and releaseAll deletes lights in any state without telling listeners.
 */
#include "LightManager.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// A copy of what one update told the listener about one kind.
struct KindReport
{
    std::vector<Light*> active;
    std::vector<std::pair<uint64_t, uint64_t>> moves;
    std::vector<uint64_t> added;
    std::vector<uint64_t> changed;
};

struct RecordingListener : LightListener
{
    // Copies each kind's arrays into vectors so a test can compare them after update has returned.
    // Every call adds one report covering all three kinds.
    void onLightsChanged(const LightChanges& changes) override
    {
        std::vector<KindReport> report(3);
        for (int k = 0; k < 3; ++k)
        {
            const LightChanges::Kind& c = changes.kinds[k];
            report[k].active.assign(c.active, c.active + c.activeCount);
            for (uint64_t m = 0; m < c.moveCount; ++m)
                report[k].moves.emplace_back(c.moves[m].from, c.moves[m].to);
            report[k].added.assign(c.added, c.added + c.addedCount);
            report[k].changed.assign(c.changed, c.changed + c.changedCount);
        }
        reports.push_back(report);
    }
    // Indexes the latest report by kind, so it needs at least one update since the listener was
    // added.
    const KindReport& last(LightKind kind) const { return reports.back()[kind]; }
    std::vector<std::vector<KindReport>> reports;
};

using Moves = std::vector<std::pair<uint64_t, uint64_t>>;
using Indices = std::vector<uint64_t>;

class LightManagerTest : public ::testing::Test
{
  protected:
    LightManager manager;
    RecordingListener listener;
    void SetUp() override { manager.addListener(&listener); }
    void TearDown() override { manager.removeListener(&listener); }
};

TEST_F(LightManagerTest, NewLightsAreAddedInCreationOrder)
{
    Light* a = manager.createLight(1, true);
    Light* b = manager.createLight(1, false);
    // Ids follow creation order from 0, and a shadowed light gets shadowFlag 1.
    EXPECT_EQ(a->id, 0u);
    EXPECT_EQ(b->id, 1u);
    EXPECT_EQ(a->shadowFlag, 1u);
    manager.update();
    const KindReport& r = listener.last(1);
    EXPECT_EQ(r.active, (std::vector<Light*>{a, b}));
    EXPECT_EQ(r.added, (Indices{0, 1}));
    EXPECT_TRUE(r.moves.empty());
    EXPECT_TRUE(r.changed.empty());
    EXPECT_TRUE(listener.last(0).active.empty());
}

TEST_F(LightManagerTest, RemovalMovesTheLastLightIntoTheHole)
{
    struct Case
    {
        int removed;
        Moves moves;
        std::vector<int> remaining;
    } cases[] = {
        {0, {{2, 0}}, {2, 1}},
        {1, {{2, 1}}, {0, 2}},
        {2, {{2, 2}}, {0, 1}},
    };
    // Each case removes one of three lights and the last light fills the hole. Removing index 0
    // reports the move 2→0 and leaves {2, 1}; removing the last light still reports 2→2.
    for (const Case& c : cases)
    {
        Light* lights[3];
        for (Light*& light : lights)
            light = manager.createLight(0, false);
        manager.update();
        manager.removeLight(lights[c.removed]);
        manager.update();
        SCOPED_TRACE(c.removed);
        const KindReport& r = listener.last(0);
        EXPECT_EQ(r.moves, c.moves);
        ASSERT_EQ(r.active.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(r.active[i], lights[c.remaining[i]]);
            EXPECT_EQ(r.active[i]->activeIndex, i);
        }
        // The cases share one manager, so the survivors are removed and flushed so the next case
        // starts from an empty kind.
        for (int i : c.remaining)
            manager.removeLight(lights[i]);
        manager.update();
    }
}

TEST_F(LightManagerTest, ChangedIndexIsTheIndexAfterTheMoves)
{
    Light* a = manager.createLight(2, false);
    manager.createLight(2, false);
    Light* c = manager.createLight(2, false);
    manager.update();
    c->setIntensity(3.0f);
    c->setColor(1, 0, 0); // listed once however many values change
    manager.removeLight(a);
    manager.update();
    const KindReport& r = listener.last(2);
    // Removing a moves c from 2 to 0, and c's change is reported at 0, its index after the move.
    // The update leaves c Clean.
    EXPECT_EQ(r.moves, (Moves{{2, 0}}));
    EXPECT_EQ(r.changed, (Indices{0}));
    EXPECT_EQ(c->state, Light::Clean);
}

TEST_F(LightManagerTest, LightCreatedAndRemovedBeforeAnUpdateIsNeverReported)
{
    Light* kept = manager.createLight(1, false);
    Light* gone = manager.createLight(1, false);
    gone->setIntensity(2.0f);
    manager.removeLight(gone); // deleted by the update (the sanitizer reports a leak otherwise)
    manager.update();
    const KindReport& r = listener.last(1);
    // gone was created and removed between updates, so it appears in neither active, added nor
    // changed, and kept is added at index 0.
    EXPECT_EQ(r.active, (std::vector<Light*>{kept}));
    EXPECT_EQ(r.added, (Indices{0}));
    EXPECT_TRUE(r.moves.empty());
    EXPECT_TRUE(r.changed.empty());
}

TEST_F(LightManagerTest, ChangeBeforeTheFirstUpdateIsReportedAsAddedAndChanged)
{
    Light* light = manager.createLight(1, false);
    light->setDirection(0, 0, -1);
    manager.update();
    // A light changed before its first update appears in both lists.
    EXPECT_EQ(listener.last(1).added, (Indices{0}));
    EXPECT_EQ(listener.last(1).changed, (Indices{0}));
}

TEST_F(LightManagerTest, SettingARemovedLightStoresTheValueOnly)
{
    Light* light = manager.createLight(1, false);
    manager.update();
    manager.removeLight(light);
    // After removal a setter still writes the value but does not mark the light changed, so the
    // next update reports nothing for it.
    light->setPosition(1, 2, 3);
    EXPECT_FLOAT_EQ(light->position[2], 3.0f);
    EXPECT_EQ(light->state, Light::Removed);
    manager.update();
    EXPECT_TRUE(listener.last(1).changed.empty());
    EXPECT_TRUE(listener.last(1).active.empty());
}

TEST_F(LightManagerTest, AnUpdateWithoutChangesStillCallsEveryListener)
{
    RecordingListener second;
    manager.addListener(&second);
    manager.update();
    manager.removeListener(&second);
    manager.update();
    // The first listener gets both updates and the second only the one before its removal. An
    // update with no changes still sends empty reports for all three kinds.
    ASSERT_EQ(listener.reports.size(), 2u);
    ASSERT_EQ(second.reports.size(), 1u);
    for (const KindReport& r : second.reports[0])
        EXPECT_TRUE(r.active.empty() && r.added.empty() && r.moves.empty() && r.changed.empty());
}

// Each light is deleted exactly once: a double delete or a leak fails under the sanitizers.
TEST(LightManagerRelease, DeletesEveryLightOnce)
{
    RecordingListener listener;
    {
        LightManager manager;
        manager.addListener(&listener);
        Light* active = manager.createLight(1, false);
        manager.createLight(0, true);
        manager.update();
        // The lights cover each state releaseAll has to delete: active, removed since the last
        // update, created but never added, and created and removed before any update.
        manager.removeLight(active);   // removed after the last update
        manager.createLight(2, false); // never added
        Light* both = manager.createLight(2, false);
        manager.removeLight(both); // created and removed, never added
        const size_t reports = listener.reports.size();
        manager.releaseAll();
        EXPECT_EQ(listener.reports.size(), reports); // listeners are not told
        for (LightKind k = 0; k < 3; ++k)
            EXPECT_TRUE(manager.getActiveLights(k).empty());
    }
}

} // namespace
