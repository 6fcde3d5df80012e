#pragma once
// Movie files the player decodes: an ISO base media file with one video track ("raw " 32-bit
// alpha-first pixels or "jpeg" pictures) and optionally one 16-bit PCM audio track ("sowt" or
// "lpcm"), the media in one "mdat" before the movie box.
#include <cstdint>
#include <string>
#include <vector>

struct MovieContents
{
    uint32_t width = 0, height = 0;
    uint32_t framesPerSecond = 10;
    std::string videoCodec = "raw ";
    // One picture per frame: width × height BGRA pixels, top row first.
    std::vector<std::vector<uint8_t>> frames;
    std::string audioCodec = "sowt";
    bool audioBigEndian = false; // "lpcm" only
    uint32_t channels = 0, sampleRate = 0;
    std::vector<int16_t> audio; // interleaved
    uint32_t audioFramesPerSample = 1024;
};

std::vector<uint8_t> WriteMovieFile(const MovieContents& contents);
