// The output sinks the mixer writes its blocks to: nothing, or a WAV file through libsndfile.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <cstdio>
#include <mutex>
#include <sndfile.h>
#include <string>

namespace FMOD
{
namespace Internal
{
namespace
{
class NullSink final : public OutputSink
{
  public:
    bool Write(const float*, unsigned int) override { return true; }
};

// 32-bit float frames; the header is brought up to date after every block, so the file can be
// read back while the mixer runs. After the first block not written in full nothing more is
// written: the failure is recorded for the host.
class WavFileSink final : public OutputSink
{
  public:
    WavFileSink(SNDFILE* file, const char* path) : m_File(file), m_Path(path) {}
    ~WavFileSink() override
    {
        if (sf_close(m_File) != 0 && !m_Failed)
            RecordOutputFailure("cannot finish '%s': %s", m_Path.c_str(), "the file did not close");
    }
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    bool Write(const float* interleaved, unsigned int frames) override
    {
        if (m_Failed)
            return false;
        if (sf_writef_float(m_File, interleaved, frames) == static_cast<sf_count_t>(frames))
            return true;
        m_Failed = true;
        RecordOutputFailure("cannot write '%s': %s", m_Path.c_str(), sf_strerror(m_File));
        return false;
    }

  private:
    SNDFILE* m_File;
    std::string m_Path;
    bool m_Failed = false;
};

std::mutex g_FailureMutex;
std::string g_Failure;
} // namespace

OutputSink* CreateNullSink()
{
    return KitNew<NullSink>();
}

OutputSink* CreateWavFileSink(const char* path, int sampleRate, int channels)
{
    if (path == nullptr || path[0] == 0)
        return nullptr;
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
    {
        RecordOutputFailure("cannot open '%s': %s", path, sf_strerror(nullptr));
        return nullptr;
    }
    // No peak chunk: it holds the time of writing, and two equal runs must give equal files.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    OutputSink* sink = KitNew<WavFileSink>(file, path);
    if (sink == nullptr)
        sf_close(file);
    return sink;
}

void DestroySink(OutputSink* sink)
{
    KitDelete(sink);
}

void RecordOutputFailure(const char* format, const char* path, const char* reason)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, path, reason != nullptr ? reason : "unknown error");
    std::lock_guard<std::mutex> lock(g_FailureMutex);
    if (g_Failure.empty())
        g_Failure = text;
}

void ClearOutputFailure()
{
    std::lock_guard<std::mutex> lock(g_FailureMutex);
    g_Failure.clear();
}
} // namespace Internal

namespace StandIn
{
void GetOutputFailure(char* text, size_t size)
{
    if (size == 0)
        return;
    std::lock_guard<std::mutex> lock(Internal::g_FailureMutex);
    std::snprintf(text, size, "%s", Internal::g_Failure.c_str());
}
} // namespace StandIn
namespace Internal
{
} // namespace Internal
} // namespace FMOD
