#include "Runtime/Web/URLConnectionRequest.h"
#include "Runtime/Web/WebRequestBase.h"
#include "Runtime/Web/WebRequestHandlers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(DownloadHandlerBufferTest, ProgressStaysWithinZeroAndOneAndFollowsTheAnnouncedLength)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    EXPECT_EQ(buffer->GetProgress(), 0.0f) << "nothing reserved or received";
    buffer->OnContentLength(10);
    EXPECT_EQ(buffer->GetProgress(), 0.0f);
    const char bytes[16] = "abcdefghijklmno";
    buffer->ReceiveData(bytes, 5);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.5f);
    buffer->ReceiveData(bytes, 15);
    EXPECT_EQ(buffer->GetProgress(), 1.0f) << "more than announced never goes above 1";
    EXPECT_FALSE(buffer->IsDone());
    buffer->CompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(buffer->GetDataSize(), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->CopyData().data()), 20),
              std::string(bytes, 5) + std::string(bytes, 15));
    buffer->Release();
}

TEST(DownloadHandlerBufferTest, AHugeAnnouncedLengthReservesAtMostTheCapAndGrowsWithTheData)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    buffer->OnContentLength(1000000000000ull);
    EXPECT_LE(buffer->GetCapacity(), kMaxDownloadReserve);
    EXPECT_EQ(buffer->GetExpectedLength(), 1000000000000ull) << "progress keeps the announced length";
    buffer->ReceiveData("0123456789", 10);
    EXPECT_EQ(buffer->GetDataSize(), 10u);
    EXPECT_LT(buffer->GetProgress(), 1e-6f);
    buffer->Release();

    // Without an announced length the capacity doubles: progress stays between a half and 1.
    DownloadHandlerBuffer* open = new DownloadHandlerBuffer();
    std::string chunk(1000, 'x');
    for (int i = 0; i < 50; ++i)
    {
        open->ReceiveData(chunk.data(), chunk.size());
        EXPECT_GE(open->GetProgress(), 0.5f);
        EXPECT_LE(open->GetProgress(), 1.0f);
    }
    open->Release();
}

TEST(UploadHandlerRawTest, ReadsInPiecesAndFailsWithoutABody)
{
    for (const char* body : {static_cast<const char*>(nullptr), "x"})
    {
        UploadHandlerRaw* none = new UploadHandlerRaw(body, body == nullptr ? 1 : 0);
        char out[4];
        EXPECT_EQ(none->Read(out, 1, 4), kUploadReadFailed);
        EXPECT_EQ(none->GetProgress(), 1.0f);
        none->Release();
    }
    UploadHandlerRaw* raw = new UploadHandlerRaw("abcdef", 6);
    char out[8] = {};
    EXPECT_EQ(raw->Read(out, 2, 2), 4u);
    EXPECT_EQ(raw->GetRemaining(), 2u);
    EXPECT_FLOAT_EQ(raw->GetProgress(), 4.0f / 6.0f);
    EXPECT_EQ(raw->Read(out + 4, 1, 8), 2u);
    EXPECT_EQ(std::string(out), "abcdef");
    EXPECT_EQ(raw->Read(out, 1, 8), 0u) << "the end reads 0";
    raw->Rewind();
    EXPECT_EQ(raw->GetRemaining(), 6u);
    raw->Release();
}

TEST(ResponseHeadersTest, ParsingFoldsNamesJoinsRepeatsAndFormatsInFoldedOrder)
{
    struct Case
    {
        const char* text;
        const char* formatted;
    };
    const Case cases[] = {
        {"Status: HTTP/1.1 200 OK\nContent-Type: text/plain\ncontent-type: a\n",
         "Content-Type: text/plain,a\r\nStatus: HTTP/1.1 200 OK\r\n"},
        {"A:   \nA: v\n", "A: ,v\r\n"},
        {"no colon here\nnor here", ""},
        {"   \r\n\t", ""},
        {"", ""},
        {"\r\n\r\nX:1\r\r\nx: 2  \r\nline without\r\nY: a:b", "X: 1,2  \r\nY: a:b\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ResponseHeaderMap map;
        ParseResponseHeaders(map, c.text);
        EXPECT_STREQ(FormatResponseHeaders(map).c_str(), c.formatted);
    }
    ResponseHeaderMap map;
    AddResponseHeader(map, "Name", "a", false);
    AddResponseHeader(map, "NAME", "b", true);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_STREQ(map.begin()->first.c_str(), "Name") << "the first spelling stays";
    EXPECT_STREQ(map.begin()->second.c_str(), "b");
}

TEST(StatusHelperTest, ClassifiesCodes)
{
    struct Case
    {
        int64_t code;
        bool error, redirect, final;
    };
    const Case cases[] = {{200, false, false, true}, {100, false, false, false}, {101, false, false, false},
                          {302, false, true, false}, {304, false, false, true},  {306, false, false, true},
                          {308, false, true, false}, {404, true, false, true},   {500, true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        StatusHelper status;
        status.SetStatusCode(c.code);
        EXPECT_EQ(status.IsError(), c.error);
        EXPECT_EQ(status.IsRedirect(), c.redirect);
        EXPECT_EQ(status.IsFinal(), c.final);
    }
}

TEST(URLConnectionRequestTest, PlatformCodesMapToEngineCodes)
{
    const std::pair<int64_t, int> cases[] = {
        {-999, 17},  {-1001, 14}, {-72007, 14}, {-1003, 7},  {-1004, 8},  {-1007, 18}, {-1009, 38},
        {-1010, 30}, {-1015, 26}, {-1016, 26},  {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1206, 23},
        {-3003, 11}, {122, 27},   {300, 20},    {303, 32},   {305, 5},    {306, 6},    {-1000, 2},
        {-1005, 2},  {301, 2},    {302, 2},     {304, 2},    {404, 2},    {500, 2},    {-1, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(WWWErrorCodeFromPlatform(c.first), c.second) << c.first;
    const std::pair<int, const char*> methods[] = {{0, "GET"},  {1, "POST"},     {2, "PUT"},
                                                   {3, "HEAD"}, {4, "PROPFIND"}, {7, "unknown"}};
    for (const auto& m : methods)
        EXPECT_STREQ(WWWMethodText(m.first, "PROPFIND"), m.second);
}

TEST(URLConnectionRequestTest, HeadersThatCouldStartALineOfTheirOwnAreRefused)
{
    struct Case
    {
        core::string name, value;
        bool safe;
    };
    const Case cases[] = {
        {"X-Ok", "plain value, with: colon", true},
        {"X-Ok", "", true},
        {"", "v", false},
        {"X Bad", "v", false},
        {"X:Bad", "v", false},
        {"X-Bad\r\nInjected", "v", false},
        {"X-Bad", "v\r\nInjected: 1", false},
        {"X-Bad", "v\nx", false},
        {"X-Bad", "v\rx", false},
        {"X-Bad", core::string("v\0x", size_t{3}), false},
        {core::string("X\0Y", size_t{3}), "v", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeRequestHeader(c.name, c.value), c.safe) << c.name.c_str() << " / " << c.value.c_str();
}

TEST(EstimateRemainingSecondsTest, InfiniteWithNothingReceivedAndZeroWhenAllArrived)
{
    EXPECT_TRUE(std::isinf(EstimateRemainingSeconds(0, 100, GetWebRequestTime())));
    EXPECT_EQ(EstimateRemainingSeconds(100, 100, GetWebRequestTime()), 0.0);
    EXPECT_EQ(EstimateRemainingSeconds(150, 100, GetWebRequestTime()), 0.0);
    // 50 bytes in at least 0.1 s: at most 500 bytes a second, so 50 more take at least 0.1 s.
    EXPECT_GE(EstimateRemainingSeconds(50, 100, GetWebRequestTime()), 0.1 - 1e-9);
}
} // namespace
