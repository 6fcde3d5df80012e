// The output sinks the mixer writes its blocks to: nothing, or a WAV file through libsndfile.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <sndfile.h>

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
// read back while the mixer runs.
class WavFileSink final : public OutputSink
{
  public:
    explicit WavFileSink(SNDFILE* file) : m_File(file) {}
    ~WavFileSink() override { sf_close(m_File); }
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    bool Write(const float* interleaved, unsigned int frames) override
    {
        return sf_writef_float(m_File, interleaved, frames) == static_cast<sf_count_t>(frames);
    }

  private:
    SNDFILE* m_File;
};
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
        return nullptr;
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    OutputSink* sink = KitNew<WavFileSink>(file);
    if (sink == nullptr)
        sf_close(file);
    return sink;
}

void DestroySink(OutputSink* sink)
{
    KitDelete(sink);
}
} // namespace Internal
} // namespace FMOD
