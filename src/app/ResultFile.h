#pragma once

#include <string>

// Replaces the first "${LOOP_COUNT}" with a process-wide counter (0, 1, 2, ... per replacement),
// then the first "${TIMESTAMP}" with formatTimestamp().
void expandReportPath(std::string& path);

// The local time as "%Y-%m-%d-%H_%M_%S", e.g. 2026-12-10-21_41_35.
std::string formatTimestamp();

// Writes the text to a temporary file beside the path and renames it into place, so a reader
// never sees a half-written file. A file this process did not write is never replaced: when the path
// is taken, the next free name ("<stem>-2.json", ...) is used and a Warning names it; a path written
// before by this process replaces that file again. An empty path writes nothing and returns false;
// any other failure is logged as an Error naming the path and the reason, and leaves nothing behind.
bool writeResultFile(const std::string& path, const std::string& text);

// The folder is made (an existing one is fine) just before the next result file is written, not now.
void createFolderBeforeFirstResult(const std::string& folder);

// Result files this process wrote, and those it failed to write (empty paths are neither).
int resultFilesWritten();
int resultFileFailures();
