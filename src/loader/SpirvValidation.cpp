#include "loader/SpirvValidation.h"

#include <spirv-tools/libspirv.hpp>

namespace ts
{

std::string validateSpirv(const uint32_t* words, size_t wordCount)
{
    // One validator per call: a validator keeps state between messages and is not shared by threads.
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string message;
    tools.SetMessageConsumer(
        [&message](spv_message_level_t, const char*, const spv_position_t&, const char* text)
        {
            if (message.empty() && text)
                message = text;
        });
    if (tools.Validate(words, wordCount))
        return "";
    if (message.empty())
        return "the validator refused the module";
    // The message goes into one log line: the offending instruction it quotes follows after "; ".
    std::string line;
    for (size_t i = 0; i < message.size(); ++i)
    {
        if (message[i] != '\n')
        {
            line += message[i];
            continue;
        }
        while (i + 1 < message.size() && (message[i + 1] == ' ' || message[i + 1] == '\n'))
            ++i;
        if (i + 1 < message.size())
            line += "; ";
    }
    return line;
}

} // namespace ts
