#pragma once

#include "json/Json.h"

// Builds the JSON hardware description ("os", "cpu", "gpu", ...); never null: when nothing can
// be read it returns an empty object.
class HardwareInfoReader
{
public:
    static json::Value read();
};
