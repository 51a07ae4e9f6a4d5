#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Turns on the Khronos validation layer with synchronization validation for every Vulkan instance
// this test program makes, writing its messages to a file that the tests read back.
namespace vktest
{

// Test cases run as parallel processes: each gets its own settings and log.
inline std::string validationDir()
{
    std::string dir = std::string(CORVANE_BINARY_DIR) + "/tests/vulkan-validation";
    mkdir(dir.c_str(), 0755);
    dir += "/" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    return dir;
}

inline std::string validationLogPath()
{
    return validationDir() + "/messages.log";
}

inline void enableValidation()
{
    std::string settingsDir = validationDir();
    std::ofstream settings(settingsDir + "/vk_layer_settings.txt");
    settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
             << "khronos_validation.report_flags = error,warn,perf\n"
             << "khronos_validation.log_filename = " << validationLogPath() << "\n"
             << "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n"
             << "khronos_validation.duplicate_message_limit = 3\n";
    settings.close();
    setenv("VK_LAYER_SETTINGS_PATH", settingsDir.c_str(), 1);
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
}

// What the layer has written since the previous call. The layer keeps the file open, so it is only
// ever read from where the last call stopped.
inline std::string takeValidationMessages()
{
    static std::streamoff readSoFar = 0;
    std::ifstream in(validationLogPath(), std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < readSoFar)
        readSoFar = 0;
    in.seekg(readSoFar);
    std::string text(static_cast<size_t>(size - readSoFar), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    readSoFar = size;
    return text;
}

} // namespace vktest
