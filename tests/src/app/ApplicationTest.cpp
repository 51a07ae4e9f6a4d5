#include "app/Application.h"

#include "app/AppStage.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

// Stays current for a given number of updates, then finishes; records every update.
class CountingStage : public AppStage
{
  public:
    CountingStage(char name, int updatesWhileCurrent, std::string& trace)
        : name(name), remaining(updatesWhileCurrent), trace(trace)
    {
    }
    bool update(Application&) override
    {
        trace += name;
        return remaining-- > 0;
    }

  private:
    char name;
    int remaining;
    std::string& trace;
};

} // namespace

TEST(Application, FinishedStageHandsOverWithinTheSameFrame)
{
    std::string trace;
    CountingStage a('a', 0, trace), b('b', 1, trace), c('c', 0, trace);
    Application application;
    application.addStage(&a);
    application.addStage(&b);
    application.addStage(&c);

    EXPECT_TRUE(application.runStages()); // a finishes at once, b runs in the same frame and stays
    EXPECT_EQ(trace, "ab");
    EXPECT_FALSE(application.runStages()); // b finishes, c runs and finishes: nothing left
    EXPECT_EQ(trace, "abbc");
    EXPECT_FALSE(application.runStages()); // no stage runs again
    EXPECT_EQ(trace, "abbc");
}

TEST(Application, NoStagesEndsAtOnceAndDefaultsHold)
{
    Application application;
    EXPECT_FALSE(application.runStages());

    const uint32_t* size = application.getWorkGroupSize();
    EXPECT_EQ(size[0], 64u);
    EXPECT_EQ(size[1], 1u);
    EXPECT_EQ(size[2], 1u);
    EXPECT_EQ(application.getUseCommandStreams(), 0u);
    EXPECT_EQ(application.getRenderer(), nullptr);
    EXPECT_EQ(application.getQueue(), nullptr);
    EXPECT_EQ(application.getScenarioPath(), "");
}
