/*
 * Vertical sync follows "DemoMode", which counts as on when the key is absent.
 */
#include "app/VerticalSync.h"

#include "app/ConfigVariableStore.h"

bool presentWithVerticalSync(const ConfigVariableStore& store)
{
    return store.valueOr("DemoMode", true);
}
