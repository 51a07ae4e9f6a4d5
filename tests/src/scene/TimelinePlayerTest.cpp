#include "scene/TimelinePlayer.h"

#include "scene/CameraNode.h"
#include "scene/SceneNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

struct Firing
{
    uint64_t frame;
    float time;
    float progress;
};

// Records every time it is applied.
class RecordingEvent : public TimelineEvent
{
  public:
    RecordingEvent(uint64_t eventFrame, std::vector<Firing>& log)
        : TimelineEvent(eventFrame, nullptr), firings(log)
    {
    }
    uint64_t typeId() const override { return 99; }
    float timeRange(uint64_t) const override { return 0.0f; }
    bool apply(float time, float progress) override
    {
        firings.push_back({frame, time, progress});
        return true;
    }
    std::vector<Firing>& firings;
};

// Builds the player's lists the way the scene loader does.
struct TimelineBuilder
{
    std::vector<TimelinePlayer::EventList> events;
    std::vector<std::unique_ptr<AnimationClip>> clips;
    std::vector<TimelinePlayer::ClipChangeList> changes;
    int32_t frameCount;

    explicit TimelineBuilder(int32_t count, bool withEventFrames = true) : frameCount(count)
    {
        if (withEventFrames)
            events.resize(static_cast<size_t>(count));
        changes.resize(static_cast<size_t>(count));
    }

    void recordEveryFrame(std::vector<Firing>& log)
    {
        for (size_t f = 0; f < events.size(); ++f)
            events[f].push_back(std::make_unique<RecordingEvent>(f, log));
    }

    // A clip moving its node along x from 0 at time 0 to `distance` at time `duration`.
    int32_t addSlide(SceneNode* node, float duration, float distance)
    {
        auto clip = std::make_unique<AnimationClip>();
        clip->node = node;
        clip->positionKeys = {{0.0f, {0, 0, 0}}, {duration, {distance, 0, 0}}};
        clip->rotationKeys = {{0.0f, Quaternion{}}};
        clip->scaleKeys = {{0.0f, {1, 1, 1}}};
        clips.push_back(std::move(clip));
        return static_cast<int32_t>(clips.size() - 1);
    }

    void change(size_t frame, uint32_t kind, int32_t clip)
    {
        if (!changes[frame])
            changes[frame] = std::make_unique<std::vector<ClipChange>>();
        changes[frame]->push_back({kind, clip});
    }

    std::unique_ptr<TimelinePlayer> build()
    {
        return std::make_unique<TimelinePlayer>(events, clips, changes, frameCount, 1000);
    }
};

const float kStep = 1.0f / 60.0f;

std::vector<uint64_t> framesOf(const std::vector<Firing>& log)
{
    std::vector<uint64_t> frames;
    for (const Firing& f : log)
        frames.push_back(f.frame);
    return frames;
}

std::vector<uint64_t> range(uint64_t first, uint64_t last)
{
    std::vector<uint64_t> r;
    for (uint64_t f = first; f <= last; ++f)
        r.push_back(f);
    return r;
}

} // namespace

// The time accumulates in single precision, so fixed steps of 1/60 drift across frame borders.
TEST(TimelinePlayer, FrameSequenceOverFixedSingleSteps)
{
    TimelineBuilder builder(1000, false);
    auto player = builder.build();
    for (uint64_t k = 1; k <= 800; ++k)
    {
        player->update(kStep);
        const uint64_t expected = (k >= 42 && k <= 254) || k >= 676 ? k - 1 : k;
        ASSERT_EQ(player->getFrame(), expected) << "after update " << k;
    }
    EXPECT_EQ(player->getLoopCounter(), 0u);
}

TEST(TimelinePlayer, SeekLandsOnTheTruncatedFrame)
{
    TimelineBuilder builder(600);
    auto player = builder.build();
    player->seek(17);
    EXPECT_EQ(player->getFrame(), 16u);
    player->seek(0);
    EXPECT_EQ(player->getFrame(), 0u);
    EXPECT_EQ(player->getFrameCount(), 600u);

    // Seeking to the frame count or beyond wraps.
    player->seek(600);
    EXPECT_EQ(player->getFrame(), 0u);
    EXPECT_EQ(player->getTime(), 0.0);
    EXPECT_EQ(player->getLoopCounter(), 1u);
}

// A backward seek walks forward through the wrap point: the passed frames fire and their clip
// changes apply, without counting a loop.
TEST(TimelinePlayer, BackwardSeekWalksThroughTheWrapPoint)
{
    SceneNode a(NodeType::Group), b(NodeType::Group), c(NodeType::Group);
    std::vector<Firing> log;
    TimelineBuilder builder(600);
    builder.recordEveryFrame(log);
    const int32_t clipA = builder.addSlide(&a, 1, 1);
    const int32_t clipB = builder.addSlide(&b, 1, 1);
    const int32_t clipC = builder.addSlide(&c, 1, 1);
    builder.change(550, 0, clipA);
    builder.change(50, 1, clipA);
    builder.change(119, 0, clipB);
    builder.change(120, 0, clipC); // applies only when frame 120 is left
    auto player = builder.build();

    // Whole seconds land exactly on their frames (8 s and 2 s).
    player->seek(480);
    log.clear();
    player->seek(120);

    std::vector<uint64_t> expected = range(480, 599);
    for (uint64_t f : range(0, 120))
        expected.push_back(f);
    EXPECT_EQ(framesOf(log), expected);
    EXPECT_EQ(player->getFrame(), 120u);
    EXPECT_EQ(player->getLoopCounter(), 0u);
    // The first seek started B and C; walking round again starts and stops A and starts B a second
    // time, while C's frame is not left yet.
    std::vector<SceneNode*> playing;
    for (const ActiveClip& active : player->getActiveClips())
        playing.push_back(active.clip->node);
    EXPECT_EQ(playing, (std::vector<SceneNode*>{&b, &c, &b}));
}

TEST(TimelinePlayer, WrapStartsTheNextLoopAtTimeZero)
{
    SceneNode node(NodeType::Group);
    std::vector<Firing> log;
    TimelineBuilder builder(600);
    builder.recordEveryFrame(log);
    const int32_t clip = builder.addSlide(&node, 100, 100);
    builder.change(595, 0, clip); // started before the wrap ...
    builder.change(5, 1, clip);   // ... and stopped in the next loop
    auto player = builder.build();

    player->seek(540);
    log.clear();
    player->update(1.0f); // reaches 10 s

    EXPECT_EQ(player->getLoopCounter(), 1u);
    EXPECT_EQ(player->getFrame(), 0u);
    EXPECT_EQ(player->getTime(), 0.0);
    std::vector<uint64_t> expected = range(540, 599);
    expected.push_back(0);
    EXPECT_EQ(framesOf(log), expected);
    for (const Firing& f : log)
    {
        EXPECT_EQ(f.time, 0.0f);
        EXPECT_EQ(f.progress, 0.0f);
    }
    // The clip survives the wrap and is sampled at time 0.
    ASSERT_EQ(player->getActiveClips().size(), 1u);
    EXPECT_EQ(node.getPosition().x, 0.0f);

    for (int i = 0; i < 6; ++i)
        player->update(kStep);
    EXPECT_EQ(player->getFrame(), 6u);
    EXPECT_TRUE(player->getActiveClips().empty());
}

TEST(TimelinePlayer, PassedFramesFireWithFullProgressAndTheCurrentFrameEveryUpdate)
{
    std::vector<Firing> log;
    TimelineBuilder builder(600);
    builder.recordEveryFrame(log);
    auto player = builder.build();
    player->update(kStep);
    player->update(0.0f);
    player->update(kStep * 2.5f);
    // Frame 0 is passed (from the first update's start), 1 is current twice, 2 is passed, 3 is current.
    EXPECT_EQ(framesOf(log), (std::vector<uint64_t>{0, 1, 1, 1, 2, 3}));
    EXPECT_EQ(log[0].progress, 1.0f);
    EXPECT_EQ(log[1].progress, 0.0f);
    EXPECT_EQ(log[4].progress, 1.0f);
    EXPECT_NEAR(log[5].progress, 0.5f, 1e-4f);
}

TEST(TimelinePlayer, NodeEnableActsOnlyOnceItsFrameIsPassed)
{
    SceneNode node(NodeType::Group);
    TimelineBuilder builder(4);
    builder.events[1].push_back(std::make_unique<NodeEnableEvent>(1, &node, false));
    builder.events[3].push_back(std::make_unique<NodeEnableEvent>(3, &node, true));
    auto player = builder.build();

    player->update(kStep);
    EXPECT_EQ(player->getFrame(), 1u);
    EXPECT_TRUE(node.enabled); // current frame: progress 0
    player->update(kStep);
    EXPECT_FALSE(node.enabled); // passed: progress 1

    // Frame 3 is passed only at the wrap, where progress is 0: the node stays disabled.
    player->update(kStep);
    player->update(kStep);
    EXPECT_EQ(player->getLoopCounter(), 1u);
    EXPECT_FALSE(node.enabled);
}

TEST(TimelinePlayer, ClipStartedInFrameZeroMovesItsNodeWhenFrameZeroIsLeft)
{
    SceneNode node(NodeType::Group);
    node.setPosition({-7, 0, 0});
    TimelineBuilder builder(600);
    builder.change(0, 0, builder.addSlide(&node, 1.0f, 60.0f));
    auto player = builder.build();

    player->seek(0);
    EXPECT_EQ(node.getPosition().x, -7.0f);
    player->update(kStep);
    EXPECT_NEAR(node.getPosition().x, 1.0f, 1e-4f);
}

TEST(TimelinePlayer, ChannelsSampleFromTheCachedKeyInBothDirections)
{
    SceneNode node(NodeType::Group);
    TimelineBuilder builder(600);
    auto clip = std::make_unique<AnimationClip>();
    clip->node = &node;
    clip->positionKeys = {{0.0f, {0, 0, 0}}, {1.0f, {10, 0, 0}}, {2.0f, {10, 20, 0}}, {3.0f, {0, 20, 0}}};
    const float h = std::sqrt(0.5f);
    clip->rotationKeys = {{0.0f, {0, 0, 0, 1}}, {2.0f, {0, 0, h, h}}}; // a quarter turn about Z
    clip->scaleKeys = {{4.0f, {3, 3, 3}}};                             // one key: always applied
    builder.clips.push_back(std::move(clip));
    builder.change(0, 0, 0);
    auto player = builder.build();

    player->update(kStep);
    player->seek(150); // 2.5 s
    EXPECT_NEAR(node.getPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(node.getPosition().y, 20.0f, 1e-3f);
    EXPECT_EQ(node.scale.x, 3.0f);
    EXPECT_NEAR(node.rotation.z, h, 1e-6f); // past the last key

    player->seek(210); // past the end: the caches hold the last keys
    player->seek(30);  // back inside: 0.5 s
    EXPECT_NEAR(node.getPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(node.getPosition().y, 0.0f, 1e-3f);
    // A quarter of the way to a quarter turn about Z.
    EXPECT_NEAR(node.rotation.z, std::sin(3.14159265f / 16), 1e-5f);
    EXPECT_EQ(node.scale.y, 3.0f);
}

TEST(TimelinePlayer, StepBackFiresOnlyTheNewFrame)
{
    std::vector<Firing> log;
    TimelineBuilder builder(600);
    builder.recordEveryFrame(log);
    auto player = builder.build();
    player->seek(120);
    log.clear();
    player->stepBack(0.5f);
    EXPECT_EQ(framesOf(log), (std::vector<uint64_t>{90}));
    EXPECT_EQ(player->getFrame(), 90u);
    player->stepBack(100.0f); // clamped at 0
    EXPECT_EQ(player->getFrame(), 0u);
}

TEST(TimelinePlayer, WithoutFramesNothingAdvances)
{
    std::vector<Firing> log;
    TimelineBuilder builder(0);
    builder.events.resize(3);
    builder.recordEveryFrame(log);
    auto player = builder.build();
    EXPECT_TRUE(builder.events.empty()); // taken over
    player->update(kStep);
    player->stepBack(kStep);
    EXPECT_EQ(player->getTime(), 0.0);
    player->seek(5);
    EXPECT_EQ(player->getFrame(), 0u);
    EXPECT_EQ(player->getLoopCounter(), 0u);
    EXPECT_TRUE(log.empty());
}

TEST(TimelineEvent, InterpolatingEventsTestTheEndFirst)
{
    SceneNode node(NodeType::Group);
    TranslationEvent move(0, &node, {0, 0, 0}, {10, 0, 0}, 1.0f, 2.0f);
    ScaleEvent grow(0, &node, {1, 1, 1}, {3, 3, 3}, 1.0f, 2.0f);
    struct Case
    {
        float time;
        float x;
        float scale;
        bool between;
    };
    for (const Case& c : {Case{0.5f, 0, 1, false}, Case{1.5f, 5, 2, true}, Case{2.0f, 10, 3, false}})
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(move.apply(c.time, 0), c.between);
        grow.apply(c.time, 0);
        EXPECT_FLOAT_EQ(node.getPosition().x, c.x);
        EXPECT_FLOAT_EQ(node.scale.y, c.scale);
    }
    // Equal start and end: the start value before, the end value from then on, never a division.
    TranslationEvent jump(0, &node, {1, 0, 0}, {2, 0, 0}, 1.0f, 1.0f);
    jump.apply(0.5f, 0);
    EXPECT_EQ(node.getPosition().x, 1.0f);
    jump.apply(1.0f, 0);
    EXPECT_EQ(node.getPosition().x, 2.0f);
    EXPECT_EQ(jump.timeRange(0), 1.0f);
    EXPECT_EQ(NodeEnableEvent(0, &node, true).timeRange(1), -1.0f);

    const float h = std::sqrt(0.5f);
    RotationEvent turn(0, &node, Quaternion{}, {0, 0, h, h}, 0.0f, 1.0f);
    turn.apply(0.5f, 0);
    EXPECT_NEAR(node.rotation.z, std::sin(3.14159265f / 8), 1e-3f); // nlerp, close to a slerp here
}

TEST(TimelineEvent, CameraEventsActOnlyOnCameras)
{
    CameraNode camera(1.0f, 0.1f, 100.0f, 1.5f);
    SceneNode group(NodeType::Group);
    CameraNode* before = currentCamera;

    FieldOfViewEvent zoom(0, &camera, 1.0f, 0.5f, 0.0f, 1.0f);
    zoom.apply(0.5f, 0);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 0.75f);
    FieldOfViewEvent noTarget(0, nullptr, 1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_FALSE(noTarget.apply(0.5f, 0));
    FieldOfViewEvent notACamera(0, &group, 1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_FALSE(notACamera.apply(0.5f, 0));

    CameraSwitchEvent toGroup(0, &group, 0, 0, 0, 0);
    toGroup.apply(0, 0);
    EXPECT_EQ(currentCamera, before);
    CameraSwitchEvent toCamera(0, &camera, 0, 0, 5.0f, 6.0f);
    toCamera.apply(0, 0); // every time it is applied, whatever the time
    EXPECT_EQ(currentCamera, &camera);
    currentCamera = before;
}
