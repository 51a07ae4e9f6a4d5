#include "app/VerticalSync.h"

#include "app/ConfigVariableStore.h"

bool presentWithVerticalSync(const ConfigVariableStore& store)
{
    const TypedConfigVariable<bool>* demoMode = store.getBool("DemoMode");
    return !demoMode || demoMode->value;
}
