/*
 * Light setters store the new value and ask the manager to queue the light, so the change is
 * reported to listeners at the manager's next update.
 */
#include "Light.h"

#include "LightManager.h"

Light::Light(LightKind kind, bool castsShadow, uint64_t id, LightManager* manager)
    : kind(kind), shadowFlag(castsShadow ? 1u : 0u), id(id), manager(manager)
{
}

void Light::setPosition(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
    markChanged();
}

void Light::setDirection(float x, float y, float z)
{
    direction[0] = x;
    direction[1] = y;
    direction[2] = z;
    markChanged();
}

void Light::setColor(float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    markChanged();
}

void Light::setParameters(float first, float second)
{
    parameters[0] = first;
    parameters[1] = second;
    markChanged();
}

void Light::setIntensity(float value)
{
    intensity = value;
    markChanged();
}

void Light::markChanged()
{
    // A light already Changed is queued once, and a Removed light is never queued again.
    if (state == New || state == Clean)
        manager->markDirty(this);
}
