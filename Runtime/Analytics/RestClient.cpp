/*
 * Runs one web request at a time and passes its body to a downloader, which can write it to a
 * file. StartGet clears the previous answer and creates the request. Poll waits for the request to
 * end, has the status and headers parsed once, delivers the body on success and then reports
 * completion or failure. The request is released before that report, so the client is free for a
 * new start inside the callback. The status and header getters share the same parse and work
 * without a downloader too.
 */
#include "Runtime/Analytics/RestClient.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Web/WebRequestBase.h"

#include <string_view>

namespace TarvoEngine
{
namespace CloudWebService
{
uint64_t RestDownloader::OnData(const void*, uint64_t length)
{
    return length;
}

void RestDownloader::Finish(bool failed)
{
    // Both flags are set before the listener runs, so IsDone and IsFailed already give the final
    // answer inside the callback.
    m_Done = true;
    m_Failed = failed;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

void RestDownloader::OnComplete()
{
    Finish(false);
}

void RestDownloader::OnFailed()
{
    Finish(true);
}

namespace
{
// The leading decimal number of a text; 0 without one or when it does not fit 32 bits.
uint32_t LeadingNumber(std::string_view text)
{
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after each digit, so the value fits 32 bits before the next multiplication and
        // cannot overflow 64. "4294967296" gives 0; "404 Not Found" stops at the blank and gives
        // 404.
        if (value > UINT32_MAX)
            return 0;
    }
    return static_cast<uint32_t>(value);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The second blank-separated piece of a status line ("HTTP/1.1 404 Not Found").
std::string_view SecondPiece(std::string_view line)
{
    int piece = 0;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start && ++piece == 2)
            return line.substr(start, i - start);
    }
    return std::string_view();
}
} // namespace

// Adds to the given map without clearing it; the client empties its own map in Reset.
uint32_t ParseRestResponse(const char* headerText, const char* errorText, WWWRestHeaderMap& headers)
{
    uint32_t status = 0;
    bool statusLineFound = false;
    bool headerTaken = false;
    const std::string_view text = headerText != nullptr ? std::string_view(headerText) : std::string_view();
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The line's own CR ends it too: a value keeping it could never be sent back as a header.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // Until the first header is stored, a further status line with a code replaces the earlier
        // one. After that, a line starting with HTTP is treated like any other header line.
        if (!headerTaken && StartsWith(line, "HTTP"))
        {
            statusLineFound = true;
            const std::string_view code = SecondPiece(line);
            if (!code.empty())
                status = LeadingNumber(code);
            continue;
        }
        const size_t separator = line.find(": ");
        if (separator == std::string_view::npos)
            continue;
        core::string name(line.data(), separator, kMemCloudService);
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const std::string_view value = line.substr(separator + 2);
        // The engine's web request keeps its status line as the header "Status".
        if (!statusLineFound && name == "STATUS" && StartsWith(value, "HTTP"))
        {
            statusLineFound = true;
            status = LeadingNumber(SecondPiece(value));
        }
        // A repeated name keeps its last value.
        headers[name] = core::string(value, kMemCloudService);
        headerTaken = true;
    }
    // An error text starting with a digit wins over the status line. With neither an error text
    // nor a status line the answer counts as 200.
    if (errorText != nullptr)
    {
        // An error text that names no code (the engine's "not found") keeps the status line's code:
        // only a transport error without any status gives 0.
        if ((errorText[0] >= '0' && errorText[0] <= '9') || !statusLineFound)
            status = LeadingNumber(errorText);
    }
    else if (!statusLineFound)
        status = 200;
    return status;
}

WWWRestClient::~WWWRestClient()
{
    m_RequestHeaders.clear();
    ReleaseRequest();
    m_ResponseHeaders.clear();
    // The downloader is still used here, so it must outlive the client or be unset first. In
    // WebFileDownloader the client is a member and is destroyed before the RestDownloader base.
    if (m_Downloader != nullptr)
        m_Downloader->ResetDone();
}

void WWWRestClient::CheckOwningThread()
{
#ifndef NDEBUG
    const pthread_t self = pthread_self();
    bool expected = false;
    // The first checked call claims the client and nothing gives the claim up again, Reset
    // included.
    if (m_HasOwner.compare_exchange_strong(expected, true))
        m_Owner = self;
    else
        TARVO_ASSERT_MSG(pthread_equal(m_Owner, self), "a REST client is used from one thread at a time");
#endif
}

void WWWRestClient::ReleaseRequest()
{
    if (m_WWW == nullptr)
        return;
    WWW* www = m_WWW;
    m_WWW = nullptr;
    // A transfer still running is cancelled now; its release may wait for the transfer thread.
    WWW::Destroy(www, !www->IsDone());
}

void WWWRestClient::Reset()
{
    CheckOwningThread();
    m_ResponseHeaders.clear();
    m_StatusCode = 0;
    m_Result = kResultUnknown;
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->ResetDone();
}

bool WWWRestClient::StartGet()
{
    // The URL, request headers and post data survive the reset, so a repeated start sends them
    // again and the post bytes must still be alive. StartPost ends here too: only the presence of
    // post data tells the two apart.
    Reset();
    m_WWW = WWW::Create(m_Url.c_str(), m_PostData, static_cast<int32_t>(m_PostData != nullptr ? m_PostDataLength : 0),
                        m_RequestHeaders, false, 0, 0, 0);
    return m_WWW != nullptr;
}

bool WWWRestClient::IsDone()
{
    return m_WWW != nullptr && m_WWW->IsDone();
}

void WWWRestClient::ParseResponseIfPossible()
{
    // A parsed status and its headers stay readable after the request is released, until the next
    // Reset.
    if (!IsDone() || m_Result != kResultUnknown)
        return;
    const core::string headerText = m_WWW->GetResponseHeaders();
    m_StatusCode = ParseRestResponse(headerText.c_str(), m_WWW->GetError(), m_ResponseHeaders);
    // Only 200 to 204 succeed: a 206 or 304 is a failure, and Poll then delivers no body.
    m_Result = m_StatusCode >= 200 && m_StatusCode <= 204 ? kResultSuccess : kResultFailure;
}

void WWWRestClient::Poll()
{
    CheckOwningThread();
    if (m_Downloader == nullptr || m_WWW == nullptr)
        return;
    // The engine's request names an HTTP error as soon as the answer's head arrives, before its
    // body and end: the poll waits for the end, so the status and headers are always read.
    if (!m_WWW->IsDone())
        return;
    ParseResponseIfPossible();
    RestDownloader* downloader = m_Downloader;
    if (m_Result == kResultSuccess)
    {
        m_WWW->LockPartialData();
        downloader->OnData(m_WWW->GetData(), static_cast<uint64_t>(m_WWW->GetSize()));
        m_WWW->UnlockPartialData();
        // The listener may start this client again from the callback; releasing after the report
        // would destroy that new request. A later Poll without a new start finds no request and
        // reports nothing.
        ReleaseRequest();
        downloader->OnComplete();
    }
    else
    {
        ReleaseRequest();
        downloader->OnFailed();
    }
}

uint32_t WWWRestClient::GetStatusCode()
{
    ParseResponseIfPossible();
    return m_StatusCode;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ParseResponseIfPossible();
    return m_ResponseHeaders;
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Prepared && m_Opened)
        m_File.Close();
    m_Opened = false;
}

bool RestFileDownloader::SetFilePath(const core::string& path)
{
    if (m_Prepared)
        CloseFile();
    // Until every step below succeeds the path counts as unprepared, and OnData then takes 0
    // bytes.
    m_Prepared = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_FilePath = path;
    const core::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !IsDirectoryCreated(parent.c_str()) && !CreateDirectoryRecursive(parent.c_str()))
        return false;
    if (!PathExists(path.c_str()) && !EnsureFile(path.c_str()))
        return false;
    m_Prepared = FileExists(path.c_str()) && !IsDirectoryCreated(path.c_str());
    return m_Prepared;
}

uint64_t RestFileDownloader::OnData(const void* bytes, uint64_t length)
{
    // A failed open is not tried again until SetFilePath clears the flag.
    if (m_OpenFailed || !m_Prepared)
        return 0;
    if (!m_Opened)
    {
        SetFileAttributes(m_FilePath.c_str(), 10, 10);
        if (!m_File.Open(m_FilePath.c_str(), kFileOpenWrite))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_Opened = true;
    }
    uint64_t written = 0;
    if (length > 0 && !m_File.Write(length, bytes, &written))
        written = 0;
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnComplete()
{
    // Closed before the listener is told, so the callback can already read or move the file.
    CloseFile();
    RestDownloader::OnComplete();
}

void RestFileDownloader::OnFailed()
{
    CloseFile();
    RestDownloader::OnFailed();
}
} // namespace CloudWebService
} // namespace TarvoEngine
