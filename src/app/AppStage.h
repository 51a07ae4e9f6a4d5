#pragma once

class Application;

// One step of the runner's run; the Application runs the current stage once per frame.
class AppStage
{
  public:
    // True while the stage stays current.
    virtual bool update(Application& application) = 0;

    virtual ~AppStage() = default;
};
