#pragma once

// Base of every rendering routine; a pipeline keys its routines by their class name.
class RenderRoutine
{
  public:
    virtual ~RenderRoutine() = default;
    virtual const char* getName() const = 0;
};
