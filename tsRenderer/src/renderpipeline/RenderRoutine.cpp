/*
 * Writes the FatalError "Case not handled" lines that routines log for connections they lack; the
 * default names the routine, the semantic number and the index.
 */
#include "renderpipeline/RenderRoutine.h"

#include "app/Logger.h"

void RenderRoutine::logUnhandledConnection(const RoutineConnection& connection) const
{
    Logger::instance().log(LogLevel::FatalError, 2048,
                           "Case not handled in %s (connection semantic %d, index %u)", getName(),
                           static_cast<int>(connection.semantic), connection.index);
}

void RenderRoutine::logCaseNotHandled()
{
    Logger::instance().log(LogLevel::FatalError, 2048, "Case not handled!");
}
