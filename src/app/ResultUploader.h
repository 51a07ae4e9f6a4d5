#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The answer of the results service to one upload; -1 and "" when no usable answer came.
struct UploadResult
{
    uint32_t submissionId = UINT32_MAX;
    std::string referenceUrl;
};

// The results service's base address: CORVANE_RESULTS_URL when set, otherwise the built-in one.
std::string resultsServiceAddress();

// Sends result documents to the results service with an HTTP PUT of "data=<escaped document>".
class ResultUploader
{
  public:
    ResultUploader();
    virtual ~ResultUploader();
    ResultUploader(const ResultUploader&) = delete;
    ResultUploader& operator=(const ResultUploader&) = delete;

    virtual UploadResult upload(const std::string& text);

    static size_t readBody(char* buffer, size_t size, size_t count, void* uploader);
    static size_t onResponse(char* data, size_t size, size_t count, void* uploader);

  private:
    void* handle = nullptr; // CURL*
    std::string body;
    size_t readPosition = 0;
    std::string response;
};
