/*
 * Sizes the progress bar from the configured window resolution.
 */
#include "ProgressBarBase.h"

#include "app/ConfigVariableStore.h"

int ProgressBarBase::barHeight = 10;

void ProgressBarBase::init()
{
    const TypedConfigVariable<Int2>* resolution = ConfigVariableStore::instance().getInt2("Resolution");
    if (!resolution)
        return;
    width = static_cast<float>(resolution->value.x);
    // 4.16% of the vertical resolution, truncated, so 1080 gives 44; without the setting,
    // barHeight stays 10 and width stays 0.
    barHeight = static_cast<int>(static_cast<float>(resolution->value.y) * 0.0416f);
}
