#include "hwinfo/HardwareInfoReader.h"

json::Value HardwareInfoReader::read()
{
    // The hardware report is not read yet: the result file carries its "error" object meanwhile.
    return json::Value::object();
}
