#include "Platform/AVFoundation/AVFoundation.h"

#include "Platform/AVFoundation/IsoBoxes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace isobox;

void ReadTrack(const Box& trak, MovieInfo& info, bool& damaged)
{
    Box mdia, hdlr, tkhd;
    char handler[5] = {};
    if (FindChild(trak, "mdia", mdia, damaged) && FindChild(mdia, "hdlr", hdlr, damaged) && hdlr.size >= 12)
        std::memcpy(handler, hdlr.payload + 8, 4);
    if (std::strcmp(handler, "soun") == 0)
        info.hasAudio = true;
    if (std::strcmp(handler, "vide") != 0 || info.hasVideo || !FindChild(trak, "tkhd", tkhd, damaged))
        return;
    const size_t at = tkhd.size >= 1 && tkhd.payload[0] == 1 ? 88 : 76;
    if (tkhd.size < at + 8)
    {
        damaged = true;
        return;
    }
    info.hasVideo = true;
    info.width = Read32(tkhd.payload + at) / 65536.0;
    info.height = Read32(tkhd.payload + at + 4) / 65536.0;
}

// Decoding "plays" nothing here; one player list moves with the media clock.
std::vector<AVPlayer*>& Players()
{
    static std::vector<AVPlayer*> s_Players;
    return s_Players;
}
} // namespace

bool ParseMovieInfo(const uint8_t* data, size_t size, MovieInfo& out, std::string& error)
{
    out = MovieInfo();
    bool damaged = false;
    Box top{{}, data, size};
    Box moov, mvhd;
    if (!FindChild(top, "moov", moov, damaged))
    {
        error = damaged ? "the movie file is damaged" : "not a movie file (no movie header)";
        return false;
    }
    if (!FindChild(moov, "mvhd", mvhd, damaged) || mvhd.size < 4)
    {
        error = "the movie header is missing or damaged";
        return false;
    }
    const bool wide = mvhd.payload[0] == 1;
    if (mvhd.size < (wide ? 32u : 20u))
    {
        error = "the movie header is damaged";
        return false;
    }
    const uint32_t timescale = Read32(mvhd.payload + (wide ? 20 : 12));
    const uint64_t duration = wide ? Read64(mvhd.payload + 24) : Read32(mvhd.payload + 16);
    if (timescale == 0)
    {
        error = "the movie header has no time scale";
        return false;
    }
    // At most about 292 000 years in microseconds: anything longer is no real length.
    const unsigned __int128 micro = static_cast<unsigned __int128>(duration) * 1000000u / timescale;
    if (micro > static_cast<unsigned __int128>(INT64_MAX))
    {
        error = "the movie header's length is out of range";
        return false;
    }
    out.durationMicroseconds = static_cast<int64_t>(micro);
    size_t offset = 0;
    Box box;
    while (NextBox(moov.payload, moov.size, offset, box, damaged))
        if (std::memcmp(box.type, "trak", 4) == 0)
            ReadTrack(box, out, damaged);
    if (damaged)
    {
        error = "the movie file is damaged";
        return false;
    }
    return true;
}

bool ReadMovieInfo(const char* path, MovieInfo& out, std::string& error)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = std::string("cannot open '") + path + "': " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Headers of real movies are small next to their media; a movie of more than 1 GiB is refused
    // rather than read whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < (size_t(1) << 30))
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.size() >= (size_t(1) << 30))
    {
        error = std::string("'") + path + "' is too large for this player";
        return false;
    }
    if (!ParseMovieInfo(bytes.data(), bytes.size(), out, error))
    {
        error = std::string("'") + path + "': " + error;
        return false;
    }
    return true;
}

bool AVURLAsset::IsFileURL() const
{
    return m_URL.find("://") == std::string::npos || m_URL.rfind("file://", 0) == 0;
}

std::string AVURLAsset::FilePath() const
{
    if (!IsFileURL())
        return std::string();
    return m_URL.rfind("file://", 0) == 0 ? m_URL.substr(7) : m_URL;
}

int AVURLAsset::LoadValues()
{
    if (!IsFileURL())
    {
        m_Status = 3;
        m_Error = "cannot load '" + m_URL + "': no network player on this platform";
        m_FailureReason = "Only movie files play here.";
        return m_Status;
    }
    m_Status = ReadMovieInfo(FilePath().c_str(), m_Info, m_Error) ? 2 : 3;
    m_FailureReason = m_Status == 3 ? "The file is missing, unreadable or not a movie this player reads." : "";
    return m_Status;
}

AVPlayer::AVPlayer()
{
    Players().push_back(this);
}

AVPlayer::~AVPlayer()
{
    auto& players = Players();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

void AVPlayer::ReplaceCurrentItem(AVPlayerItem* item)
{
    m_Item = item;
    m_Rate = 0.0f;
    m_Time = 0;
    m_EndPending = false;
}

void AVPlayer::Play()
{
    if (m_Item != nullptr && m_Item->Status() == 1)
        m_Rate = 1.0f;
}

void AVPlayer::Pause()
{
    m_Rate = 0.0f;
}

void AVPlayer::SeekToMicroseconds(int64_t time)
{
    const int64_t length = m_Item != nullptr ? m_Item->DurationMicroseconds() : 0;
    m_Time = std::clamp<int64_t>(time, 0, length);
}

void AVPlayer::Advance(int64_t microseconds)
{
    if (m_Rate == 0.0f || m_Item == nullptr)
        return;
    const int64_t length = m_Item->DurationMicroseconds();
    m_Time = std::min(length, m_Time + microseconds);
    if (m_Time >= length)
    {
        m_Rate = 0.0f;
        m_EndPending = true;
    }
}

void AVPlayer::AdvanceMediaClock(double seconds)
{
    if (!(seconds > 0.0))
        return;
    const int64_t step = static_cast<int64_t>(seconds * 1e6 + 0.5);
    // A handler may destroy players: take the list first, report afterwards.
    const std::vector<AVPlayer*> players = Players();
    for (AVPlayer* p : players)
        p->Advance(step);
    for (AVPlayer* p : players)
    {
        auto& live = Players();
        if (std::find(live.begin(), live.end(), p) == live.end() || !p->m_EndPending)
            continue;
        p->m_EndPending = false;
        if (p->m_DidPlayToEnd)
            p->m_DidPlayToEnd();
    }
}
