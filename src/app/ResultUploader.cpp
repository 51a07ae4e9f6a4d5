/*
 * Uploads result documents to the results service through libcurl. The constructor makes one
 * transfer handle whose read and write callbacks receive this object, which is why copying is
 * deleted. Each upload call reuses that handle: it builds a form body, lets readBody feed the body
 * to the request and onResponse collect the reply, then reads the submission id and reference URL
 * from the JSON answer. Any failure gives the default UploadResult.
 */
#include "app/ResultUploader.h"

#include "app/Logger.h"

#include "json/Json.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>

namespace
{
// Nothing answers here: a build points it at the real service, users and tests use CORVANE_RESULTS_URL.
constexpr const char* builtInServiceAddress = "https://results.corvane.invalid";
constexpr const char* uploadPath = "/results/details";
} // namespace

std::string resultsServiceAddress()
{
    const char* configured = std::getenv("CORVANE_RESULTS_URL");
    std::string address = configured && *configured ? configured : builtInServiceAddress;
    // Trailing slashes are dropped so that "/results/details" joins with exactly one slash. An
    // empty variable counts as unset.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

ResultUploader::ResultUploader()
{
    // Paired with curl_global_cleanup in the destructor, once per uploader.
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* curl = curl_easy_init();
    handle = curl;
    // With no handle the object still exists: upload logs an Error and returns the default result.
    if (!curl)
        return;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ResultUploader::onResponse);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ResultUploader::readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
}

ResultUploader::~ResultUploader()
{
    if (handle)
        curl_easy_cleanup(static_cast<CURL*>(handle));
    curl_global_cleanup();
}

UploadResult ResultUploader::upload(const std::string& text)
{
    CURL* curl = static_cast<CURL*>(handle);
    if (!curl)
    {
        Logger::instance().log(LogLevel::Error, 2048, "Result upload failed: no transfer handle");
        return {};
    }
    // The handle and buffers are reused, so the read position and the previous reply are reset on
    // each call.
    readPosition = 0;
    response.clear();

    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    const std::string url = resultsServiceAddress() + uploadPath;
    // For HTTP, CURLOPT_UPLOAD makes the request a PUT whose body comes from readBody; the whole
    // transfer is limited to five seconds.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    curl_slist* headers = curl_slist_append(nullptr, "Content-type: application/x-www-form-urlencoded");
    body = "data=";
    // If escaping fails, the body is just "data=".
    if (escaped)
        body += escaped;
    curl_free(escaped);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The header option is cleared before the list is freed, so the reused handle keeps no pointer
    // to the freed list.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    UploadResult result;
    if (code != CURLE_OK)
    {
        Logger::instance().log(LogLevel::Debug, 2048, "curl failed %s\n", curl_easy_strerror(code));
        Logger::instance().log(LogLevel::Error, 2048, "Result upload to %s failed: %s", url.c_str(),
                               curl_easy_strerror(code));
        return result;
    }
    if (status < 200 || status > 299)
    {
        Logger::instance().log(LogLevel::Error, 2048, "Result upload to %s failed: HTTP status %ld",
                               url.c_str(), status);
        return result;
    }
    // The answer is read whole: a service may deliver it in several pieces.
    std::string error;
    const json::Value answer = json::parse(response, &error);
    // A reply that is not a JSON object keeps the defaults without a log line.
    if (!error.empty() || !answer.is_object())
        return result;
    result.submissionId = static_cast<uint32_t>(json::asInt(json::member(answer, "submission_id")));
    result.referenceUrl = json::asString(json::member(answer, "reference_url"));
    return result;
}

size_t ResultUploader::readBody(char* buffer, size_t size, size_t count, void* uploader)
{
    auto* self = static_cast<ResultUploader*>(uploader);
    const size_t room = size * count;
    // Copies what is left of the body, at most room bytes, and returning 0 ends the body. Example:
    // a 10-byte body with room 4 gives 4, 4, 2, then 0.
    const size_t k = std::min(self->body.size() - self->readPosition, room);
    std::memcpy(buffer, self->body.data() + self->readPosition, k);
    self->readPosition += k;
    return k;
}

size_t ResultUploader::onResponse(char* data, size_t size, size_t count, void* uploader)
{
    auto* self = static_cast<ResultUploader*>(uploader);
    const size_t length = size * count;
    // The piece is copied into a string so the logged text is terminated; returning the full
    // length tells libcurl every byte was taken.
    const std::string piece(data, length);
    Logger::instance().log(LogLevel::Debug, 2048, "server response: %s", piece.c_str());
    self->response += piece;
    return length;
}
