#pragma once
// Small ISO media files for the movie tests: a movie header with a time scale and duration and,
// when asked, one video track with a picture size and one sound track.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace movietest
{
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

inline std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(payload.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::vector<uint8_t> Track(const char* handler, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> tkhd(84, 0); // version 0: 4 + 72 bytes before the size, then 8
    Put32(tkhd, 0);
    tkhd.resize(76);
    Put32(tkhd, width << 16);
    Put32(tkhd, height << 16);
    std::vector<uint8_t> hdlr(8, 0);
    hdlr.insert(hdlr.end(), handler, handler + 4);
    hdlr.resize(24, 0);
    return Box("trak", Join({Box("tkhd", tkhd), Box("mdia", Box("hdlr", hdlr))}));
}

// A movie of `duration` units of `timescale` with a video track of that size (0 x 0: none).
inline std::vector<uint8_t> Movie(uint32_t timescale, uint32_t duration, uint32_t width = 0, uint32_t height = 0)
{
    std::vector<uint8_t> mvhd(12, 0); // version, flags, creation, modification
    Put32(mvhd, timescale);
    Put32(mvhd, duration);
    mvhd.resize(100, 0);
    std::vector<uint8_t> moov = Box("mvhd", mvhd);
    if (width != 0)
    {
        const auto video = Track("vide", width, height);
        moov.insert(moov.end(), video.begin(), video.end());
        const auto sound = Track("soun", 0, 0);
        moov.insert(moov.end(), sound.begin(), sound.end());
    }
    return Join({Box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0}), Box("moov", moov), Box("mdat", {1, 2, 3, 4})});
}

inline void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace movietest
