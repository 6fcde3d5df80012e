#pragma once
// A recording back end for the device client's tests: each call is logged with its operation and
// its arguments (values in full, objects and caller memory as null or not), so that a run through
// the client and a direct run can be compared call for call.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace GfxClientTestDetail
{
template <class T, class = void> struct IsComplete : std::false_type
{
};
template <class T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type
{
};

template <class T> inline void AppendArg(std::string& out, const T& value)
{
    using V = std::remove_cv_t<T>;
    char text[64];
    if constexpr (std::is_pointer_v<V> || std::is_member_pointer_v<V>)
        out += value != nullptr ? "p" : "0";
    else if constexpr (std::is_same_v<V, bool>)
        out += value ? "true" : "false";
    else if constexpr (std::is_enum_v<V>)
        out += std::to_string(static_cast<long long>(value));
    else if constexpr (std::is_floating_point_v<V>)
    {
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        out += text;
    }
    else if constexpr (std::is_integral_v<V>)
        out += std::to_string(value);
    else if constexpr (std::is_same_v<V, RenderTargetSetup>)
    {
        // Surfaces are objects of each run's own device: only which ones are set counts.
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            out += value.color[i] != nullptr ? "c" : "-";
        out += value.depth != nullptr ? "d" : "-";
        std::snprintf(text, sizeof(text), "/%d/%d/%d/%d/%u", value.colorCount, value.mipLevel, value.cubemapFace,
                      value.depthSlice, value.flags);
        out += text;
    }
    else if constexpr (std::is_same_v<V, GfxTextureParams>)
    {
        // Field by field: the record has padding.
        std::snprintf(text, sizeof(text), "%d/%d/%d/%g/%d/%d/%d", value.filter, value.wrap, value.anisotropy,
                      static_cast<double>(value.mipBias), value.hasMips ? 1 : 0, value.colorSpace, value.shadowMode);
        out += text;
    }
    else if constexpr (!IsComplete<V>::value)
        out += "?";
    else if constexpr (std::is_trivially_copyable_v<V>)
    {
        // Plain records (matrices, rectangles, descriptions): their bytes.
        uint64_t hash = 1469598103934665603ull;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(V); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        std::snprintf(text, sizeof(text), "#%016llx", static_cast<unsigned long long>(hash));
        out += text;
    }
    else
        out += "?";
    out += ',';
}

template <class... A> inline std::string FormatCall(const char* name, const A&... args)
{
    std::string line = name;
    line += '(';
    (AppendArg(line, args), ...);
    line += ')';
    return line;
}
} // namespace GfxClientTestDetail

// Logs "Name(arg,arg,...)" for every call, on whichever thread makes it.
class GfxDeviceArgLog : public GfxDeviceRecording
{
  public:
    // Its own log, under a lock: the client asks fixed queries on its thread while the render
    // thread replays (the base's id log is not kept).
    explicit GfxDeviceArgLog(MemLabel label = kMemGfxDevice) : GfxDeviceRecording(label) { SetRecording(false); }
    ~GfxDeviceArgLog() override
    {
        if (m_LinesAtDestruction != nullptr)
            *m_LinesAtDestruction = m_Lines;
    }

#define TARVO_GFX_ARGLOG_LOG(kind, ret, name, params, args, fallback)                                                  \
    ret name params override                                                                                           \
    {                                                                                                                  \
        LogCall(#name, [&] { return GfxClientTestDetail::FormatCall(#name TARVO_GFX_ARGLOG_COMMA args); });            \
        return GfxDeviceRecording::name args;                                                                          \
    }
#define TARVO_GFX_ARGLOG_COMMA(...) __VA_OPT__(, ) __VA_ARGS__
    TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_ARGLOG_LOG)
#undef TARVO_GFX_ARGLOG_LOG

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    size_t Count(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t n = 0;
        const size_t length = std::strlen(name);
        for (const std::string& line : m_Lines)
            if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == '(')
                ++n;
        return n;
    }
    void ClearLines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }
    void SetLogging(bool logging)
    {
        m_Logging.store(logging);
    }
    void KeepLinesAtDestruction(std::vector<std::string>* lines)
    {
        m_LinesAtDestruction = lines;
    }

  private:
    template <class F> void LogCall(const char*, F format)
    {
        if (!m_Logging.load())
            return;
        std::string line = format();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(std::move(line));
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
    std::atomic<bool> m_Logging{true};
    std::vector<std::string>* m_LinesAtDestruction = nullptr;
};

// A client around a logging back end, made the way device creation makes one.
struct ClientFixture
{
    ClientFixture(bool threaded, uint32_t ringSize, GfxDeviceArgLog* backend = nullptr)
    {
        log = backend != nullptr ? backend : TARVO_NEW(GfxDeviceArgLog, kMemGfxDevice)(kMemGfxDevice);
        client = TARVO_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, ringSize, threaded ? kGfxCreateThreaded : 0);
        client->StartWithBackend(log);
        log->ClearLines();
    }
    ~ClientFixture()
    {
        if (client != nullptr)
            TARVO_DELETE(client, kMemGfxDevice);
    }
    GfxDeviceClient* client;
    GfxDeviceArgLog* log;
};
