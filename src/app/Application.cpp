#include "app/Application.h"

#include "app/AppStage.h"

bool Application::runStages()
{
    while (currentStage < stages.size())
    {
        if (stages[currentStage]->update(*this))
            return true;
        ++currentStage;
    }
    return false;
}
