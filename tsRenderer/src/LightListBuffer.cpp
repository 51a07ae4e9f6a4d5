/*
 * Mirrors the manager's directional lights and turns them into GPU buffers. Changes arrive through
 * onLightsChanged, which replays the manager's moves and additions on a local copy. refresh then
 * splits the lights into those without and with shadows, asks the shadow provider for info on the
 * shadowed ones, and upload writes the counts, records and shadow entries. Nothing is uploaded
 * before init supplies the registry; updateFrame then rewrites the per-frame header each frame.
 */
#include "LightListBuffer.h"

#include "ResourcePool.h"
#include "ResourceRegistry.h"
#include "app/Logger.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr LightKind kDirectional = 1;

// Flips only the sign bit, so 1.0 becomes -1.0 and 0.0 becomes -0.0 without arithmetic.
float negated(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits ^= 0x80000000u;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// The count is stored as 32 bits at the given byte offset of the header.
void writeCount(uint8_t* header, size_t offset, uint64_t count)
{
    const auto value = static_cast<uint32_t>(count);
    std::memcpy(header + offset, &value, sizeof value);
}
} // namespace

// A request below MinRecordCapacity is raised to it.
LightListBuffer::LightListBuffer(LightManager* manager, ShadowInfoProvider* provider,
                                 uint64_t requestedCapacity)
    : lightManager(manager), shadowProvider(provider),
      recordCapacity(std::max(requestedCapacity, MinRecordCapacity))
{
    lightManager->addListener(this);
    // Lights made before this list are only told about again when they change: start from them.
    directionalLights = lightManager->getActiveLights(kDirectional);
}

LightListBuffer::~LightListBuffer()
{
    // Unregistering first keeps the manager from calling into this object while it is torn down.
    lightManager->removeListener(this);
    releaseBuffer(headerBuffer);
    releaseBuffer(recordBuffer);
    releaseBuffer(indexBuffer);
    delete published;
}

void LightListBuffer::releaseBuffer(SharedBufferRef& buffer)
{
    // A buffer that was never made is skipped, and resetting the reference makes a second release
    // do nothing.
    if (!buffer.pool)
        return;
    buffer.pool->release();
    registry->destroyResourcePool(buffer.pool);
    buffer = SharedBufferRef{};
}

void LightListBuffer::init(ts::ResourceRegistry* resourceRegistry, SharedDataMap* sharedData)
{
    registry = resourceRegistry;
    auto make = [this](SharedBufferRef& out, uint64_t size, uint32_t usage)
    {
        // Each buffer gets its own pool, and the pool is allocated before the buffer handle is
        // taken from it.
        ts::ResourcePool* pool = registry->createResourcePool();
        ts::PoolBuffer* buffer = pool->createBuffer(size, usage);
        pool->allocate();
        out = SharedBufferRef{buffer->getBuffer(), pool, size};
    };
    // The lit shaders read the header as a storage buffer (its counts end their loops).
    make(headerBuffer, HeaderSize,
         gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage | gfx::BufferUsage::PerFrame);
    // The lit shaders of every chain read the records from a storage buffer.
    make(recordBuffer, recordCapacity * RecordSize,
         gfx::BufferUsage::Uniform | gfx::BufferUsage::Storage | gfx::BufferUsage::TransferDst);
    // Sized for indexCapacity shadow entries, which is also the cap refresh puts on shadowed
    // lights.
    make(indexBuffer, indexCapacity * sizeof(ShadowInfo),
         gfx::BufferUsage::Storage | gfx::BufferUsage::TransferDst);

    // Records hold recordCapacity entries, so upload can write up to that many without growing
    // them.
    records.assign(recordCapacity, LightRecord{});
    indexList.reserve(indexCapacity);

    // A second init replaces the published data, and the shared map entry then points at the new
    // copy.
    delete published;
    published = new CommonLightData{&headerBuffer, &recordBuffer, &indexBuffer, 1};
    (*sharedData)[sinkSharedCommonLightData()] = published;
    // Lights that existed before the list are uploaded with the first frame.
    refreshPending = !directionalLights.empty();
}

void LightListBuffer::updateFrame()
{
    // refresh writes the header itself, so the copy runs only otherwise; before init there is no
    // buffer to write.
    if (refreshPending)
        refresh();
    else if (headerBuffer.buffer)
        std::memcpy(gfx::getFrameData(registry->getDevice(), headerBuffer.buffer), headerImage, sizeof headerImage);
}

void LightListBuffer::onLightsChanged(const LightChanges& changes)
{
    const LightChanges::Kind& kind = changes.kinds[kDirectional];
    // Moves are replayed in the order the manager made them before the resize, matching its
    // swap-with-last removals; for example with A, B, C and A removed, the move from 2 to 0 gives
    // C, B, C, then the resize leaves C, B.
    for (uint64_t m = 0; m < kind.moveCount; ++m)
        directionalLights[kind.moves[m].to] = directionalLights[kind.moves[m].from];
    // New slots start null and are filled from the manager's active list by the added indices.
    directionalLights.resize(kind.activeCount, nullptr);
    for (uint64_t a = 0; a < kind.addedCount; ++a)
        directionalLights[kind.added[a]] = kind.active[kind.added[a]];
    // Changed lights are not tracked one by one: every change rebuilds and uploads the whole list.
    refresh();
}

void LightListBuffer::refresh()
{
    // refreshPending is kept as it is, and init sets it from the lights already known.
    if (!registry)
        return; // the first frame after init uploads
    refreshPending = false;
    unshadowedLights.clear();
    shadowedLights.clear();
    for (Light* light : directionalLights)
        if (light)
            (light->shadowFlag & 1u ? shadowedLights : unshadowedLights).push_back(light);

    // The buffers hold recordCapacity records and indexCapacity shadow entries; lights past that
    // are left out rather than written past the buffers' ends.
    const uint64_t unshadowedCount = std::min<uint64_t>(unshadowedLights.size(), recordCapacity);
    // For example with 16 records, 15 unshadowed, 3 shadowed and an index capacity of 2, this is
    // the smallest of 3, 1 and 2, that is 1, and 2 lights are left out.
    const uint64_t shadowedCount = std::min<uint64_t>(
        {shadowedLights.size(), recordCapacity - unshadowedCount, static_cast<uint64_t>(indexCapacity)});
    const uint64_t leftOut = directionalLights.size() - unshadowedCount - shadowedCount;
    // The warning is logged only when the number left out changes, so a steady overflow logs once.
    if (leftOut != reportedLeftOut)
    {
        if (leftOut)
            Logger::instance().log(LogLevel::Warning, 2048,
                                   "LightListBuffer: %llu directional lights exceed the light list capacity "
                                   "and are left out",
                                   static_cast<unsigned long long>(leftOut));
        reportedLeftOut = leftOut;
    }

    providerEntries.resize(shadowedCount);
    if (shadowProvider && shadowedCount)
    {
        ShadowInfoRequest request;
        request.lights[kDirectional] = shadowedLights.data();
        request.entries[kDirectional] = providerEntries.data();
        request.counts[kDirectional] = shadowedCount;
        shadowProvider->fillShadowInfo(request);
    }
    // Empty when no light is shadowed, in which case upload skips the index buffer.
    indexList.assign(providerEntries.begin(), providerEntries.end());

    upload(unshadowedCount, shadowedCount);
}

void LightListBuffer::upload(uint64_t unshadowedCount, uint64_t shadowedCount)
{
    // Everything but the two counts at byte offsets 8 and 24 stays zero.
    std::memset(headerImage, 0, sizeof headerImage);
    writeCount(headerImage, 8, unshadowedCount);
    writeCount(headerImage, 24, shadowedCount);
    gfx::Device* device = registry->getDevice();
    std::memcpy(gfx::getFrameData(device, headerBuffer.buffer), headerImage, sizeof headerImage);

    auto fill = [](LightRecord& record, const Light& light)
    {
        // Starting from a zeroed record leaves the reserved floats and the fourth component of
        // each vector at zero.
        record = LightRecord{};
        for (int c = 0; c < 3; ++c)
        {
            record.direction[c] = negated(light.direction[c]);
            record.colour[c] = light.colour[c];
        }
    };
    uint64_t count = 0;
    for (uint64_t i = 0; i < unshadowedCount; ++i)
        fill(records[count++], *unshadowedLights[i]);
    for (uint64_t i = 0; i < shadowedCount; ++i)
        fill(records[count++], *shadowedLights[i]);
    // A zero-size update is never issued: with no lights one zeroed record is written.
    if (count == 0)
    {
        const LightRecord zero{};
        gfx::updateBuffer(device, recordBuffer.buffer, 0, RecordSize, &zero);
    }
    else
    {
        gfx::updateBuffer(device, recordBuffer.buffer, 0, count * RecordSize, records.data());
    }

    if (!indexList.empty())
        gfx::updateBuffer(device, indexBuffer.buffer, 0, indexList.size() * sizeof(ShadowInfo),
                          indexList.data());
}
