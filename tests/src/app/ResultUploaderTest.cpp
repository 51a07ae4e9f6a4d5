/*
 * Checks that ResultUploader sends a results document to the address set by CORVANE_RESULTS_URL
 * and reads a submission id and a reference URL back from the answer. Each test starts a
 * ResultsServer with a list of scripted answers, such as "ok:<body>", "pieces:<body>" or
 * "status:500". It points uploads at that server with a ResultsAddress for the test's scope, then
 * checks the UploadResult and the requests the server logged. A failed transfer, an error status
 * and a body that is not JSON are each expected to give UINT32_MAX and an empty URL, while JSON
 * without the members gives 0.
 */
#include "app/ResultUploader.h"

#include "ResultsServer.h"

#include "json/Json.h"
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace
{
// Reverses the form's percent-encoding with libcurl so the body can be compared with the sent
// document; the length comes from the out parameter, not from a terminating zero.
std::string unescape(const std::string& text)
{
    int length = 0;
    char* raw = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    std::string result(raw, static_cast<size_t>(length));
    // The std::string above has already copied the bytes, so libcurl's buffer can be released
    // before returning.
    curl_free(raw);
    return result;
}

// An address on which nothing listens: a port the kernel gave us and that we closed again.
std::string deadAddress()
{
    ResultsServer closed({});
    return closed.address();
}
} // namespace

TEST(ResultUploader, PutsTheEscapedDocumentAsAFormAndReadsTheAnswer)
{
    ResultsServer server({R"(ok:{"submission_id": 1234, "reference_url": "https://example.test/r/1234"})"});
    ASSERT_GT(server.getPort(), 0);
    ResultsAddress address(server.address());
    ResultUploader uploader;
    // The document holds a space, '&', '=', braces, a quote and a newline, so the check below
    // shows that each one was escaped in the form body.
    const std::string document = R"({"result": {"score": 5999}, "text": "a b&c=d\n"})";

    const UploadResult result = uploader.upload(document);
    EXPECT_EQ(result.submissionId, 1234u);
    EXPECT_EQ(result.referenceUrl, "https://example.test/r/1234");

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json::Value request = json::parse(requests[0], nullptr);
    EXPECT_EQ(json::asString(json::member(request, "method")), "PUT");
    EXPECT_EQ(json::asString(json::member(request, "path")), "/results/details");
    EXPECT_EQ(json::asString(json::member(request, "contentType")), "application/x-www-form-urlencoded");
    const std::string body = json::asString(json::member(request, "body"));
    // rfind with position 0 can only match at the start, so this requires the body to begin with
    // "data=".
    ASSERT_EQ(body.rfind("data=", 0), 0u);
    // The search starts at index 5, past "data=", so only the escaped document is searched for raw
    // reserved characters.
    EXPECT_EQ(body.find_first_of(" &={}\"\n", 5), std::string::npos) << body;
    EXPECT_EQ(unescape(body.substr(5)), document);
}

TEST(ResultUploader, AnswerDeliveredInPiecesIsReadWhole)
{
    ResultsServer server({R"(pieces:{"submission_id": 77, "reference_url": "https://example.test/r/77"})"});
    ResultsAddress address(server.address());
    ResultUploader uploader;
    const UploadResult result = uploader.upload("{}");
    EXPECT_EQ(result.submissionId, 77u);
    EXPECT_EQ(result.referenceUrl, "https://example.test/r/77");
}

TEST(ResultUploader, EveryUploadStandsOnItsOwnAnswer)
{
    // This is the id the tests expect when no usable answer came back.
    const uint32_t none = UINT32_MAX;
    ResultsServer server({R"(ok:{"submission_id": 5, "reference_url": "u5"})", "status:500", "ok:not json",
                          R"(ok:{"other": 1})"});
    {
        // The inner scope's ResultsAddress unsets the variable when it ends, before the outer one
        // sets the live server's address.
        ResultsAddress address(deadAddress());
        ResultUploader uploader;
        const UploadResult failedFirst = uploader.upload("{}");
        EXPECT_EQ(failedFirst.submissionId, none);
        EXPECT_EQ(failedFirst.referenceUrl, "");
    }
    ResultsAddress address(server.address());
    ResultUploader uploader;
    EXPECT_EQ(uploader.upload("{}").submissionId, 5u);

    const UploadResult serverError = uploader.upload("{}"); // a 500 with an id in its body
    EXPECT_EQ(serverError.submissionId, none);
    EXPECT_EQ(serverError.referenceUrl, "");

    const UploadResult notJson = uploader.upload("{}");
    EXPECT_EQ(notJson.submissionId, none);
    EXPECT_EQ(notJson.referenceUrl, "");

    // The body parses but lacks both members, which gives id 0 rather than UINT32_MAX, unlike the
    // unreadable body above.
    const UploadResult withoutMembers = uploader.upload("{}");
    EXPECT_EQ(withoutMembers.submissionId, 0u);
    EXPECT_EQ(withoutMembers.referenceUrl, "");
}

TEST(ResultUploader, LaterFailedUploadDoesNotRepeatAnEarlierAnswer)
{
    ResultsServer server({R"(ok:{"submission_id": 8, "reference_url": "u8"})"});
    ResultsAddress address(server.address());
    ResultUploader uploader;
    EXPECT_EQ(uploader.upload("{}").submissionId, 8u);
    // The server has ended after its one answer: the next transfer fails.
    const UploadResult failed = uploader.upload("{}");
    // The id of 8 from the first answer must not carry over to this upload.
    EXPECT_EQ(failed.submissionId, UINT32_MAX);
    EXPECT_EQ(failed.referenceUrl, "");
}

TEST(ResultUploader, ServiceAddressComesFromTheEnvironment)
{
    {
        ResultsAddress address("http://127.0.0.1:9/");
        // The trailing slash of the set address is dropped.
        EXPECT_EQ(resultsServiceAddress(), "http://127.0.0.1:9");
    }
    // With the variable unset again, the default address is expected to be an https one.
    EXPECT_EQ(resultsServiceAddress().rfind("https://", 0), 0u);
}
