/*
 * Generates deterministic test audio on disk and reads it back through the plain libraries, giving
 * a reference to compare against. WriteTestAudio picks a writer by kind: the WAV, Ogg and MP3
 * writers encode the same TestSignal, while the module is assembled byte by byte.
 * DecodeWithLibrary then takes the path and the same kind, since the kind is not detected from the
 * file. The functions keep no state between calls. Writers report failure as false, and a decode
 * that cannot open its file comes back with no samples.
 */
#pragma once
// Audio files the audio tests make for themselves (WAV in every sample format and Ogg Vorbis
// through libsndfile, MP3 through libmp3lame, a small MOD module by hand) and the decode each
// library gives of them on its own, the reference the kit's decoders must match sample for sample.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <lame/lame.h>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <string>
#include <vector>
#include <vorbis/vorbisfile.h>

// The kind selects both the writer and the decoding library. The four Wav kinds share the
// libsndfile branch that ends DecodeWithLibrary, so a new kind without its own branch there would
// be read as a sound file.
enum class TestAudioKind
{
    Wav8,
    Wav16,
    Wav24,
    WavFloat,
    Ogg,
    Mp3,
    Mod,
};

// Printable name of a kind. Mod is the default case, so a value outside the enum also reads "Mod".
inline const char* TestAudioKindName(TestAudioKind kind)
{
    switch (kind)
    {
    case TestAudioKind::Wav8:
        return "Wav8";
    case TestAudioKind::Wav16:
        return "Wav16";
    case TestAudioKind::Wav24:
        return "Wav24";
    case TestAudioKind::WavFloat:
        return "WavFloat";
    case TestAudioKind::Ogg:
        return "Ogg";
    case TestAudioKind::Mp3:
        return "Mp3";
    default:
        return "Mod";
    }
}

// A few partials and a little noise: every sample differs from its neighbours.
inline std::vector<float> TestSignal(int64_t frames, int channels, int rate, uint32_t seed = 1)
{
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // The generator starts from the seed alone, so equal arguments give identical samples in every
    // run and for every format.
    uint32_t state = seed;
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            // Unsigned arithmetic wraps by definition, which keeps the sequence the same on every
            // platform. It advances once per channel, so the channels of a frame get different
            // noise.
            state = state * 1664525u + 1013904223u;
            const double t = static_cast<double>(f) / rate;
            const double tone =
                0.4 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * t) + 0.2 * std::sin(2.0 * M_PI * 1234.5 * t);
            // The top 24 bits divided by 2^24 give [0, 1), so the noise stays within 0.025 either
            // way. With the tones at 0.4 and 0.2 the peak is below 0.625, which leaves integer
            // formats room without clipping.
            const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.05;
            samples[static_cast<size_t>(f) * channels + c] = static_cast<float>(tone + noise);
        }
    return samples;
}

// Encodes TestSignal through libsndfile; `format` joins the container and the sample encoding.
// Success needs every frame accepted, so a short write returns false.
inline bool WriteSndfile(const std::string& path, int format, int frames, int channels, int rate)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const std::vector<float> samples = TestSignal(frames, channels, rate);
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

// Encodes the whole signal in memory at 128 kbit/s and creates the file only once encoding has
// succeeded. Meant for one or two channels, as only a left and a right plane are passed on.
inline bool WriteMp3(const std::string& path, int frames, int channels, int rate)
{
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, rate);
    // Set equal to the input rate so that LAME does not choose another one and resample, which
    // would change the frame count.
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return false;
    }
    const std::vector<float> samples = TestSignal(frames, channels, rate);
    // LAME's worst case for one call is 1.25 * frames + 7200 bytes. Doubling it leaves room for
    // the flush: 48000 frames give 67200 * 2 = 134400 bytes.
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * frames + 7200) * 2);
    std::vector<float> left(frames), right(frames);
    for (int f = 0; f < frames; ++f)
    {
        left[f] = samples[static_cast<size_t>(f) * channels];
        // For mono, channels - 1 is 0 and both planes hold the same samples; for stereo it picks
        // the second channel.
        right[f] = samples[static_cast<size_t>(f) * channels + (channels - 1)];
    }
    int written = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, out.data(),
                                                static_cast<int>(out.size()));
    if (written >= 0)
    {
        // The encoder holds back samples until a frame is full, so without the flush the end of
        // the signal would be missing. The tail goes right behind the bytes already written.
        const int tail = lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
        written = tail >= 0 ? written + tail : -1;
    }
    lame_close(lame);
    if (written < 0)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(out.data(), 1, static_cast<size_t>(written), file) == static_cast<size_t>(written);
    std::fclose(file);
    return ok;
}

// A four-channel "M.K." module: one sample (a rough wave of `sampleBytes` bytes), one pattern of
// four rows that plays it and breaks off, so the song lasts about half a second.
inline std::vector<uint8_t> MakeModModule(int sampleBytes = 2048)
{
    // The header is 20 bytes of title, 31 sample records of 30 bytes, length and restart bytes,
    // 128 orders and the 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084.
    std::vector<uint8_t> module(1084, 0);
    std::memcpy(module.data(), "tarvo test", 10);
    uint8_t* sample = module.data() + 20;
    std::memcpy(sample, "wave", 4);
    // Lengths are stored in 16-bit words, high byte first: 2048 bytes are 1024 words, stored as 4
    // and 0. Pass an even `sampleBytes`, so that the declared length matches the data appended
    // below.
    const int words = sampleBytes / 2;
    sample[22] = static_cast<uint8_t>(words >> 8);
    sample[23] = static_cast<uint8_t>(words & 0xFF);
    sample[25] = 64;   // volume
    sample[29] = 1;    // repeat length 1 word: no loop
    module[950] = 1;   // song length
    module[951] = 127; // restart
    module[952] = 0;   // order: pattern 0
    std::memcpy(module.data() + 1080, "M.K.", 4);
    // 64 rows of 4 channels with 4 bytes a cell. The format fixes the row count, so the unused
    // rows must be present too or the sample data would start at the wrong offset.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const int period = 214; // C-3
    pattern[0] = static_cast<uint8_t>(period >> 8);
    pattern[1] = static_cast<uint8_t>(period & 0xFF);
    pattern[2] = 0x10; // sample 1
    // Row 3, channel 1: pattern break.
    uint8_t* cell = pattern.data() + (3 * 4 + 1) * 4;
    // The low half of the third byte is the effect, and 0xD breaks the pattern. Rows 0 to 3 at the
    // default 6 ticks of 20 ms last 4 * 6 * 20 = 480 ms.
    cell[2] = 0x0D;
    module.insert(module.end(), pattern.begin(), pattern.end());
    // Sample data is signed 8-bit. The sine reaches 100 and the added term runs from -6 to 6, so
    // values stay within -106 to 106 and fit.
    for (int i = 0; i < sampleBytes; ++i)
        module.push_back(
            static_cast<uint8_t>(static_cast<int8_t>(std::lround(100.0 * std::sin(i * 0.15)) + ((i * 7) % 13) - 6)));
    return module;
}

// Replaces whatever the path held. An empty vector makes an empty file and counts as success.
inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

// A file that cannot be opened and an empty one both give an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Writes a test file of the kind: `frames` of TestSignal (the module has its own length).
inline bool WriteTestAudio(TestAudioKind kind, const std::string& path, int frames, int channels, int rate)
{
    switch (kind)
    {
    case TestAudioKind::Wav8:
        return WriteSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, frames, channels, rate);
    case TestAudioKind::Wav16:
        return WriteSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, channels, rate);
    case TestAudioKind::Wav24:
        return WriteSndfile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, frames, channels, rate);
    case TestAudioKind::WavFloat:
        return WriteSndfile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, frames, channels, rate);
    case TestAudioKind::Ogg:
        return WriteSndfile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, frames, channels, rate);
    case TestAudioKind::Mp3:
        return WriteMp3(path, frames, channels, rate);
    default:
        // The module ignores frames, channels and rate; its output rate is chosen when it is
        // decoded.
        return WriteBytes(path, MakeModModule());
    }
}

// What the library itself decodes from `path`, starting at frame `from` (interleaved floats);
// modules are rendered as stereo at `rate`.
struct LibraryDecode
{
    // Stays 0 when the file could not be opened.
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

// `rate` matters to modules alone; the other kinds report the rate stored in the file.
inline LibraryDecode DecodeWithLibrary(TestAudioKind kind, const std::string& path, int64_t from, int rate = 48000)
{
    LibraryDecode decode;
    // Room for 32768 floats: reads of 1024 frames fit up to 32 channels.
    std::vector<float> buffer(4096 * 8);
    if (kind == TestAudioKind::Ogg)
    {
        OggVorbis_File file;
        if (ov_fopen(path.c_str(), &file) != 0)
            return decode;
        decode.channels = ov_info(&file, -1)->channels;
        decode.rate = static_cast<int>(ov_info(&file, -1)->rate);
        if (from > 0)
            ov_pcm_seek(&file, from);
        for (;;)
        {
            float** planes = nullptr;
            int section = 0;
            const long got = ov_read_float(&file, &planes, 1024, &section);
            if (got <= 0)
                break;
            // Vorbis returns one plane per channel in memory it owns, so the samples are
            // interleaved into the result before the next read.
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < decode.channels; ++c)
                    decode.samples.push_back(planes[c][f]);
        }
        ov_clear(&file);
    }
    else if (kind == TestAudioKind::Mp3)
    {
        mpg123_init();
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
        // Clears the accepted formats, then the loop allows each supported rate in 32-bit float
        // only. The bytes read below can therefore be taken as floats, with the file's own rate
        // kept.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        long fileRate = 0;
        int encoding = 0;
        if (mpg123_open(handle, path.c_str()) == MPG123_OK &&
            mpg123_getformat(handle, &fileRate, &decode.channels, &encoding) == MPG123_OK)
        {
            decode.rate = static_cast<int>(fileRate);
            // Scanning the whole file first gives mpg123 exact frame positions for the seek.
            mpg123_scan(handle);
            if (from > 0)
                mpg123_seek(handle, static_cast<off_t>(from), SEEK_SET);
            for (;;)
            {
                size_t done = 0;
                const int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer.data()),
                                               buffer.size() * sizeof(float), &done);
                // Appended before the result is tested, because the call that reports the end may
                // still deliver samples. `done` counts bytes, hence the division.
                decode.samples.insert(decode.samples.end(), buffer.begin(), buffer.begin() + done / sizeof(float));
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                    break;
            }
        }
        mpg123_close(handle);
        mpg123_delete(handle);
    }
    else if (kind == TestAudioKind::Mod)
    {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr, nullptr, nullptr);
        if (module == nullptr)
            return decode;
        decode.channels = 2;
        decode.rate = rate;
        // The seek takes seconds: frame 24000 at 48000 Hz becomes 0.5. The cast keeps the division
        // from truncating to whole seconds.
        if (from > 0)
            openmpt_module_set_position_seconds(module, static_cast<double>(from) / rate);
        for (;;)
        {
            const size_t got = openmpt_module_read_interleaved_float_stereo(module, rate, 1024, buffer.data());
            if (got == 0)
                break;
            // `got` counts stereo frames, so twice as many floats are copied.
            decode.samples.insert(decode.samples.end(), buffer.begin(), buffer.begin() + got * 2);
        }
        openmpt_module_destroy(module);
    }
    else
    {
        // libsndfile expects a zeroed info when reading and fills it from the file's header.
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return decode;
        decode.channels = info.channels;
        decode.rate = info.samplerate;
        if (from > 0)
            sf_seek(file, from, SEEK_SET);
        for (;;)
        {
            const sf_count_t got = sf_readf_float(file, buffer.data(), 1024);
            if (got <= 0)
                break;
            decode.samples.insert(decode.samples.end(), buffer.begin(), buffer.begin() + got * info.channels);
        }
        sf_close(file);
    }
    return decode;
}
