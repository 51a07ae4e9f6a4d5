/*
 * Runs the current stage and moves to the next in the same call whenever one finishes.
 */
#include "app/Application.h"

#include "app/AppStage.h"

bool Application::runStages()
{
    while (!stopped && currentStage < stages.size())
    {
        const bool stays = stages[currentStage]->update(*this);
        // A stop wins over the stage's answer, so a stopped stage ends the run even when it stays.
        if (stopped)
            return false;
        if (stays)
            return true;
        ++currentStage;
    }
    return false;
}
