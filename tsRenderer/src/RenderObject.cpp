/*
 * Hands a render object's added and removed sets to its renderer's queues.
 */
#include "RenderObject.h"

#include "Renderer.h"

void RenderObject::queueRenderSetAdded(RenderSet* set)
{
    renderer->queueRenderSetAdded(set);
}

void RenderObject::queueRenderSetRemoved(RenderSet* set)
{
    renderer->queueRenderSetRemoved(set);
}
