/*
 * The list file is included twice under different ROUTINE_EFFECTS definitions: first to declare
 * every routine's function, then to call each one and move its effects into one vector in list
 * order.
 */
#include "content/effects/EffectTable.h"

namespace ts::content
{

#define ROUTINE_EFFECTS(function) std::vector<EffectDesc> function();
#include "content/effects/RoutineEffectList.inc"
#undef ROUTINE_EFFECTS

std::vector<EffectDesc> routineEffects()
{
    std::vector<EffectDesc> all;
#define ROUTINE_EFFECTS(function)                                                                            \
    for (EffectDesc & effect : function())                                                                   \
        all.push_back(std::move(effect));
#include "content/effects/RoutineEffectList.inc"
#undef ROUTINE_EFFECTS
    return all;
}

} // namespace ts::content
