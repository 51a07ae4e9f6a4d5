/*
 * Drives the scene's timeline. update advances the time, derives the 60 fps frame and wraps at the
 * frame count. It then fires the events of every frame passed since the last update, applies the
 * clip starts and stops of those frames, and samples each active clip's rotation, position and
 * scale keys at the current time onto its node. seek and stepBack move the time and then reuse
 * update with a zero step. Each active clip caches its last key index per channel, so sampling
 * moves forward or backward only a few keys per call.
 */
#include "scene/TimelinePlayer.h"

#include "scene/SceneNode.h"

#include <algorithm>

namespace
{

// Finds the key pair around t starting from the cached index, so consecutive samples cost a
// constant number of steps; returns the first key of the pair and the fraction between the two.
template <typename T>
bool bracket(const std::vector<AnimationKey<T>>& keys, uint32_t& cached, float t, size_t& first,
             float& fraction)
{
    const size_t n = keys.size();
    // Needs at least one key. A single key always leaves at one of these two ends, so n − 2 below
    // never wraps around.
    if (t <= keys[0].time)
    {
        cached = 0;
        first = 0;
        return false;
    }
    if (t >= keys[n - 1].time)
    {
        cached = static_cast<uint32_t>(n - 1);
        first = n - 1;
        return false;
    }
    // After a backward seek the cache may hold the last key; start from the last pair instead.
    size_t a = std::min<size_t>(cached, n - 2);
    // Keys at 0, 1, 2 and 3 with cached 0 and t = 2.5 step a to 2, the last pair, giving fraction
    // (2.5 − 2)/1 = 0.5.
    while (a + 1 != n - 1 && t > keys[a].time && t > keys[a + 1].time)
        ++a;
    // Steps back while both keys of the pair lie after t, stopping at the first pair.
    while (a != 0 && keys[a].time > t && keys[a + 1].time > t)
        --a;
    cached = static_cast<uint32_t>(a);
    first = a;
    fraction = (t - keys[a].time) / (keys[a + 1].time - keys[a].time);
    return true;
}

// The channel's value at t: between the bracketing keys mixed by `mix`, else the nearest key's.
template <typename T, typename Mix>
T sample(const std::vector<AnimationKey<T>>& keys, uint32_t& cached, float t, Mix&& mix)
{
    size_t first = 0;
    float fraction = 0.0f;
    if (bracket(keys, cached, t, first, fraction))
        return mix(keys[first].value, keys[first + 1].value, fraction);
    return keys[first].value;
}

} // namespace

TimelinePlayer::TimelinePlayer(std::vector<EventList>& events,
                               std::vector<std::unique_ptr<AnimationClip>>& clipList,
                               std::vector<ClipChangeList>& clipChanges, int32_t count,
                               int32_t activeClipReserve)
    : frameCount(static_cast<uint64_t>(static_cast<int64_t>(count)))
{
    eventsPerFrame.swap(events);
    clips.swap(clipList);
    clipChangesPerFrame.swap(clipChanges);
    // A negative reserve is clamped to zero.
    activeClips.reserve(static_cast<size_t>(std::max(activeClipReserve, 0)));
}

TimelinePlayer::~TimelinePlayer() = default;

void TimelinePlayer::update(float deltaTime)
{
    if (frameCount == 0)
        return;
    // previousFrame starts at all ones. On the first update the loops below first try that index,
    // which is beyond every list and is skipped, then wrap to frame 0.
    previousFrame = frame;
    time = std::max(0.0f, static_cast<float>(time) + deltaTime);
    // Time is truncated to a whole frame: 0.5 s at 60 fps gives f = 30.
    const uint64_t f = static_cast<uint32_t>(static_cast<uint64_t>(time * framesPerSecond));
    frame = f % frameCount;
    // Reaching the frame count counts one loop and restarts at time 0. Any time beyond the wrap
    // point is dropped.
    if (f >= frameCount)
    {
        ++loopCounter;
        time = 0.0;
        frame = 0;
    }

    if (!eventsPerFrame.empty())
    {
        // One frame lasts 1/60 s, about 0.01667.
        const float period = static_cast<float>(1.0 / framesPerSecond);
        // Walks every frame passed since the last update, wrapping past the end. The current frame
        // is left out of the loop and fired separately below, on every update, so events in
        // progress keep running.
        for (uint64_t i = previousFrame; i != frame; i = (i + 1) % frameCount)
            fireEvents(period, i);
        fireEvents(period, frame);
    }
    for (uint64_t i = previousFrame; i != frame; i = (i + 1) % frameCount)
        applyClipChanges(i);

    const float t = static_cast<float>(time);
    for (ActiveClip& active : activeClips)
        sampleAll(active, t);
}

void TimelinePlayer::seek(uint64_t targetFrame)
{
    // Only the time is set, so update sees every frame from the current one forward to the target
    // (wrapping if needed) as passed, and fires their events and clip changes.
    time = static_cast<double>(targetFrame) / framesPerSecond;
    update(0.0f);
}

void TimelinePlayer::stepBack(float deltaTime)
{
    // Without frames there is nothing to step back to.
    if (frameCount == 0)
        return;
    time = std::max(0.0f, static_cast<float>(time) - deltaTime);
    // Setting frame before update makes update see no frames passed. Only the landing frame's
    // events fire, and no clip changes are applied.
    frame = static_cast<uint32_t>(static_cast<uint64_t>(time * framesPerSecond)) % frameCount;
    update(0.0f);
}

void TimelinePlayer::fireEvents(float period, uint64_t index)
{
    if (index >= eventsPerFrame.size())
        return;
    // Fraction of this frame's period elapsed by the current time, clamped to 0..1. For index 3
    // and time 0.06 it is (0.06 − 0.05)/0.01667 = 0.6. A frame already left behind gives 1.
    double progress =
        (time - static_cast<double>(static_cast<float>(index) * period)) / static_cast<double>(period);
    progress = std::clamp(progress, 0.0, 1.0);
    for (auto& event : eventsPerFrame[index])
        event->apply(static_cast<float>(time), static_cast<float>(progress));
}

void TimelinePlayer::applyClipChanges(uint64_t index)
{
    // Frames without changes hold a null list.
    if (index >= clipChangesPerFrame.size() || !clipChangesPerFrame[index])
        return;
    for (const ClipChange& change : *clipChangesPerFrame[index])
    {
        AnimationClip* clip = clips[static_cast<size_t>(change.clipIndex)].get();
        if (change.kind == 0)
        {
            // A started clip is sampled at once, so its node holds the clip pose before the
            // per-update sampling.
            activeClips.push_back(ActiveClip{clip, 0, 0, 0});
            sampleAll(activeClips.back(), static_cast<float>(time));
        }
        else if (change.kind == 1)
        {
            // Stops the first active entry of that clip. Swap-with-last removal changes the order
            // of the others.
            auto it = std::find_if(activeClips.begin(), activeClips.end(),
                                   [clip](const ActiveClip& active) { return active.clip == clip; });
            if (it != activeClips.end())
            {
                *it = activeClips.back();
                activeClips.pop_back();
            }
        }
    }
}

void TimelinePlayer::sampleAll(ActiveClip& active, float t)
{
    sampleRotation(active, t);
    sampleTranslation(active, t);
    sampleScale(active, t);
}

void TimelinePlayer::sampleRotation(ActiveClip& active, float t)
{
    // slerp leaves nearly equal inputs unnormalised, hence the normalize here.
    active.clip->node->setRotation(sample(active.clip->rotationKeys, active.rotationKey, t,
                                          [](const Quaternion& a, const Quaternion& b, float f)
                                          { return math::normalize(math::slerp(a, b, f)); }));
}

void TimelinePlayer::sampleTranslation(ActiveClip& active, float t)
{
    active.clip->node->setPosition(sample(active.clip->positionKeys, active.positionKey, t, math::lerp));
}

void TimelinePlayer::sampleScale(ActiveClip& active, float t)
{
    active.clip->node->setScale(sample(active.clip->scaleKeys, active.scaleKey, t, math::lerp));
}
