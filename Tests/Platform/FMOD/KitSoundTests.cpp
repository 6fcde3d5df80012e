// Sounds of the kit stand-in: what each decoder gives in each creation mode against the library's
// own decode, what a sound reports, bad data, and opening without blocking.
#include "KitSoundTestSupport.h"
#include "Platform/FMOD/Internal/Decoders.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
// One run of the decode test. `mode` holds only how the sound is created; the loop, 2D and
// accurate-time flags are added by the test body.
struct DecodeCase
{
    TestAudioKind kind;
    int channels;
    FMOD_MODE mode;
    // In PCM frames; 0 plays from the start without any setPosition call.
    int64_t seekTo;
};

// Test names must be unique within the suite, and only "_Seek" marks a seek, so two different
// non-zero seek positions for the same file and mode would collide.
std::string DecodeCaseName(const ::testing::TestParamInfo<DecodeCase>& info)
{
    const DecodeCase& c = info.param;
    const char* mode = (c.mode & FMOD_CREATESTREAM) != 0             ? "Stream"
                       : (c.mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0 ? "Compressed"
                                                                     : "Sample";
    return std::string(TestAudioKindName(c.kind)) + "_" + std::to_string(c.channels) + "ch_" + mode +
           (c.seekTo > 0 ? "_Seek" : "");
}

class KitDecodeTest : public SoundKitTest, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(KitDecodeTest, PlaysWhatTheLibraryDecodesSampleForSample)
{
    const DecodeCase& c = GetParam();
    ASSERT_NE(StartVoices(), nullptr);
    const int frames = 24000;
    const std::string path = MakeAudio(c.kind, frames, c.channels);
    // The reference starts at the seek position, so its first sample is what output frame 0 must
    // hold.
    LibraryDecode reference = DecodeWithLibrary(c.kind, path, c.seekTo);
    // A module held as a sample is its whole rendering: a seek lands inside it, where the
    // library's own seek starts rendering afresh at the nearest row.
    if (c.kind == TestAudioKind::Mod && (c.mode & FMOD_CREATESAMPLE) != 0 && c.seekTo > 0)
    {
        reference = DecodeWithLibrary(c.kind, path, 0);
        // `seekTo` counts frames while the samples are interleaved stereo, so seeking to 7001
        // drops 14002 floats.
        reference.samples.erase(reference.samples.begin(), reference.samples.begin() + c.seekTo * 2);
    }
    // An empty reference would compare zero frames and report zero mismatches, so a real amount of
    // audio is required first.
    ASSERT_GT(reference.samples.size(), 1000u);
    // The source rate must equal the output rate: with no resampling in between, the samples can
    // be compared for exact equality.
    ASSERT_EQ(reference.rate, 48000);

    FMOD::Sound* sound = Create(path, c.mode | FMOD_LOOP_OFF | FMOD_2D | FMOD_ACCURATETIME);
    ASSERT_NE(sound, nullptr);
    int channels = 0;
    ASSERT_EQ(sound->getFormat(nullptr, nullptr, &channels, nullptr), FMOD_OK);
    ASSERT_EQ(channels, reference.channels);
    // Started paused so that the position is set before the voice puts anything out; the
    // comparison below begins at output frame 0.
    FMOD::Channel* channel = Play(sound, true);
    ASSERT_NE(channel, nullptr);
    if (c.seekTo > 0)
    {
        ASSERT_EQ(channel->setPosition(static_cast<unsigned int>(c.seekTo), FMOD_TIMEUNIT_PCM), FMOD_OK);
    }
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    const int64_t expectedFrames = static_cast<int64_t>(reference.samples.size()) / channels;
    // The extra frames leave a tail for the silence check. A 24000-frame reference asks for 26048
    // frames, which rounds up to 26 blocks of 1024, or 26624 frames, leaving 2624 that must be
    // silent.
    MixFrames(expectedFrames + 2048);

    const auto output = Output();
    int64_t firstBad = 0;
    EXPECT_EQ(CountMismatches(output, 0, reference.samples, channels, &firstBad), 0) << "first at frame " << firstBad;
    // Then silence: the voice ended with its data.
    for (size_t f = static_cast<size_t>(expectedFrames); f < output[0].size(); ++f)
        ASSERT_EQ(output[0][f], 0.0f) << f;
    // The update comes before the handle is queried, since the check below expects the finished
    // voice to have been given up by then.
    system->update();
    bool playing = true;
    EXPECT_NE(channel->isPlaying(&playing), FMOD_OK); // ended and gone
    EXPECT_EQ(sound->release(), FMOD_OK);
}

// Crosses 8 files with 3 creation modes and 2 start positions, giving 48 cases. It runs while
// tests are being registered, before any fixture exists, so it can only build plain data.
std::vector<DecodeCase> AllDecodeCases()
{
    const struct
    {
        TestAudioKind kind;
        int channels;
    } files[] = {{TestAudioKind::Wav8, 1},     {TestAudioKind::Wav16, 2}, {TestAudioKind::Wav24, 1},
                 {TestAudioKind::WavFloat, 2}, {TestAudioKind::Ogg, 2},   {TestAudioKind::Ogg, 1},
                 {TestAudioKind::Mp3, 2},      {TestAudioKind::Mod, 2}};
    const FMOD_MODE modes[] = {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM};
    std::vector<DecodeCase> cases;
    // 7001 is 6 blocks of 1024 plus 857 frames, so the seek lands inside a block rather than on
    // its edge. It must stay below the 24000 frames each test file is made with.
    for (const auto& file : files)
        for (FMOD_MODE mode : modes)
            for (int64_t seek : {int64_t(0), int64_t(7001)})
                cases.push_back({file.kind, file.channels, mode, seek});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, KitDecodeTest, ::testing::ValuesIn(AllDecodeCases()), DecodeCaseName);

TEST_F(SoundKitTest, SoundsReportTypeFormatLengthAndDefaults)
{
    ASSERT_NE(StartVoices(), nullptr);
    const struct
    {
        TestAudioKind kind;
        int channels;
        int rate;
        FMOD_SOUND_TYPE type;
        FMOD_SOUND_FORMAT format;
        int bits;
    } cases[] = {
        {TestAudioKind::Wav8, 1, 22050, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM8, 8},
        {TestAudioKind::Wav16, 2, 44100, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16, 16},
        {TestAudioKind::Wav24, 1, 48000, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM24, 24},
        {TestAudioKind::WavFloat, 2, 32000, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCMFLOAT, 32},
        {TestAudioKind::Ogg, 2, 44100, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_FORMAT_PCM16, 16},
        {TestAudioKind::Mp3, 1, 44100, FMOD_SOUND_TYPE_MPEG, FMOD_SOUND_FORMAT_PCM16, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(TestAudioKindName(c.kind));
        // Half a second at every rate, for example 11025 frames at 22050 Hz, so the length in
        // milliseconds should come out near 500.
        const int frames = c.rate / 2;
        const std::string path = MakeAudio(c.kind, frames, c.channels, c.rate);
        FMOD::Sound* sound = Create(path, FMOD_CREATESAMPLE);
        ASSERT_NE(sound, nullptr);
        FMOD_SOUND_TYPE type;
        FMOD_SOUND_FORMAT format;
        int channels = 0, bits = 0;
        ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), FMOD_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, c.bits);
        // The starting values differ from the expected ones, so a default that getDefaults leaves
        // unwritten fails its check.
        float frequency = 0, volume = 0, pan = 1;
        int priority = 0;
        ASSERT_EQ(sound->getDefaults(&frequency, &volume, &pan, &priority), FMOD_OK);
        EXPECT_EQ(frequency, static_cast<float>(c.rate));
        EXPECT_EQ(volume, 1.0f);
        EXPECT_EQ(pan, 0.0f);
        EXPECT_EQ(priority, 128);
        unsigned int length = 0, ms = 0;
        ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        ASSERT_EQ(sound->getLength(&ms, FMOD_TIMEUNIT_MS), FMOD_OK);
        // The length is held against the library's own decode instead of `frames`, because a lossy
        // format such as MP3 can decode to a different number of frames than was encoded.
        const LibraryDecode reference = DecodeWithLibrary(c.kind, path, 0);
        EXPECT_EQ(length, reference.samples.size() / static_cast<size_t>(c.channels));
        // One millisecond of slack allows for the whole-number millisecond result.
        EXPECT_NEAR(ms, length * 1000.0 / c.rate, 1.0);
        int subSounds = -1;
        EXPECT_EQ(sound->getNumSubSounds(&subSounds), FMOD_OK);
        EXPECT_EQ(subSounds, 0);
        EXPECT_EQ(sound->release(), FMOD_OK);
    }
}

TEST_F(SoundKitTest, RawPcmIsReadByTheKit)
{
    ASSERT_NE(StartVoices(), nullptr);
    // Covers zero, both halves of the range, both extremes and the smallest step. Divided by 32768
    // these give 0, 0.5, -0.5, just under 1, -1 and 1/32768, all exact in a float.
    const int16_t pcm[] = {0, 16384, -16384, 32767, -32768, 1};
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(pcm),
                               reinterpret_cast<const uint8_t*>(pcm) + sizeof pcm);
    const std::string path = File("raw.pcm");
    ASSERT_TRUE(WriteBytes(path, bytes));
    FMOD_CREATESOUNDEXINFO info = Info();
    // Raw data has no header, so the format, channel count and rate have to come from the caller.
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    FMOD::Sound* sound = Create(path, FMOD_OPENRAW | FMOD_CREATESAMPLE, &info);
    ASSERT_NE(sound, nullptr);
    unsigned int length = 0;
    ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // 12 bytes at 2 bytes a sample and one channel make 6 frames.
    EXPECT_EQ(length, 6u);
    Play(sound);
    // Rounds up to one whole block of 1024 frames; only the first six are looked at.
    MixFrames(16);
    const auto output = Output();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(output[0][static_cast<size_t>(i)], pcm[i] / 32768.0f) << i;
}

namespace
{
// A float ramp from the read callback (n / 1024 for frame n) and the frames seeks went to.
// (The stream thread calls these.)
struct UserRamp
{
    // The number of the next frame to hand out; reading advances it and seeking overwrites it.
    std::atomic<unsigned int> next{0};
    std::atomic<int> seeks{0};
    std::atomic<bool> starve{false}; // answer "not ready"
    // The three stores are separate, not one atomic step, so this is called before a sound is
    // created and after the previous one was released, when no callback should be using the state.
    void Reset(bool starving)
    {
        next = 0;
        seeks = 0;
        starve = starving;
    }
};
// The callbacks are plain functions that ignore their sound argument, so they share this one state
// and only one user sound may be live at a time.
UserRamp g_UserRamp;

// Fills the buffer with one float per frame, which fits only a mono float sound. When starved it
// returns before writing, so the buffer is left as it was and the ramp does not advance.
FMOD_RESULT ReadUserRamp(FMOD::Sound*, void* data, unsigned int bytes)
{
    if (g_UserRamp.starve)
        return FMOD_ERR_NOTREADY;
    float* out = static_cast<float*>(data);
    // Dividing by 1024, a power of two, keeps each value used here exact, so the test can compare
    // with equality.
    for (unsigned int i = 0; i < bytes / sizeof(float); ++i)
        out[i] = static_cast<float>(g_UserRamp.next++) / 1024.0f;
    return FMOD_OK;
}

// Takes the position as a frame number whatever the time unit says; after a seek to 100 the next
// value read is 100/1024.
FMOD_RESULT SeekUserRamp(FMOD::Sound*, int, unsigned int position, FMOD_TIMEUNIT)
{
    ++g_UserRamp.seeks;
    g_UserRamp.next = position;
    return FMOD_OK;
}
} // namespace

TEST_F(SoundKitTest, UserSoundsPlayWhatTheirCallbacksGive)
{
    ASSERT_NE(StartVoices(256), nullptr);
    FMOD_CREATESOUNDEXINFO info = Info();
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    // The length is in bytes: 2048 bytes of mono float give the 512 frames checked below.
    info.length = 512 * sizeof(float);
    info.pcmreadcallback = &ReadUserRamp;
    info.pcmsetposcallback = &SeekUserRamp;
    FMOD::Sound* sound = nullptr;
    // The missing info is the only thing wrong with this call, and it must be refused outright.
    EXPECT_EQ(system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESAMPLE, nullptr, &sound), FMOD_ERR_INVALID_PARAM)
        << "a user sound needs its length, format and reader";
    for (const FMOD_MODE kind : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM})
    {
        g_UserRamp.Reset(false);
        ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER | kind, &info, &sound), FMOD_OK);
        unsigned int length = 0;
        ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(length, 512u);
        FMOD::Channel* channel = Play(sound);
        MixFrames(512);
        const auto output = Output();
        // The WAV file keeps growing across both passes, so the current sound is found by counting
        // back from the end. This works because 512 frames are exactly two blocks of 256; a
        // rounded-up mix would shift the start.
        const size_t start = output[0].size() - 512;
        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ(output[0][start + i], static_cast<float>(i) / 1024.0f) << kind << " frame " << i;
        // A position the stream is moved to is asked of the position callback.
        if (kind == FMOD_CREATESTREAM)
        {
            ASSERT_EQ(channel->setPosition(100, FMOD_TIMEUNIT_PCM), FMOD_OK);
            EXPECT_GT(g_UserRamp.seeks.load(), 0);
        }
        sound->release();
    }

    // A producer that is behind gives silence, not the end.
    g_UserRamp.Reset(true);
    // Looping is off so that an end of data mistaken for a late producer would stop the voice and
    // fail the playing check.
    ASSERT_EQ(system->createSound("fed", FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    FMOD::Channel* channel = Play(sound);
    MixFrames(256);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(Output()[0].back(), 0.0f);
    sound->release();
}

TEST_F(SoundKitTest, BadDataAndBadWindowsAnswerTheFormatError)
{
    ASSERT_NE(StartVoices(), nullptr);
    const std::string wav = MakeAudio(TestAudioKind::Wav16, 4800, 1);
    const std::vector<uint8_t> wavBytes = ReadBytes(wav);
    const std::string garbage = File("garbage.bin");
    ASSERT_TRUE(WriteBytes(garbage, std::vector<uint8_t>(4096, 0x5A)));
    const std::string empty = File("empty.bin");
    ASSERT_TRUE(WriteBytes(empty, {}));

    struct Case
    {
        // One attempt to open a file. The raw fields matter to the raw cases and are zero
        // elsewhere. An offset and length of 0 do not mean an empty window: the wrong-suggestion
        // case opens the WAV that way.
        const char* what;
        std::string path;
        FMOD_MODE mode;
        unsigned int offset, length;
        FMOD_SOUND_TYPE suggested;
        FMOD_SOUND_FORMAT rawFormat;
        int rawChannels, rawRate;
        FMOD_RESULT expected;
    };
    const unsigned int size = static_cast<unsigned int>(wavBytes.size());
    // A window of `size` opens and one of `size + 1` fails, which pins the boundary to the byte.
    // In the wrapping case 16 + 0xFFFFFFF8 is 8 in 32 bits, so a bounds check done in 32 bits
    // would accept it. The raw cases likewise pass otherwise usable settings with one value out of
    // range.
    const Case cases[] = {
        {"window past the end", wav, FMOD_CREATESAMPLE, 0, size + 1, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE, 0,
         0, FMOD_ERR_FORMAT},
        {"offset past the end", wav, FMOD_CREATESTREAM, size + 10, 0, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE,
         0, 0, FMOD_ERR_FORMAT},
        {"offset plus length wraps", wav, FMOD_CREATECOMPRESSEDSAMPLE, 16, 0xFFFFFFF8u, FMOD_SOUND_TYPE_UNKNOWN,
         FMOD_SOUND_FORMAT_NONE, 0, 0, FMOD_ERR_FORMAT},
        {"sound bank", wav, FMOD_CREATESAMPLE, 0, 0, FMOD_SOUND_TYPE_FSB, FMOD_SOUND_FORMAT_NONE, 0, 0,
         FMOD_ERR_FORMAT},
        {"garbage", garbage, FMOD_CREATESAMPLE, 0, 0, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE, 0, 0,
         FMOD_ERR_FORMAT},
        {"empty", empty, FMOD_CREATESTREAM, 0, 0, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE, 0, 0,
         FMOD_ERR_FORMAT},
        {"missing", File("missing.wav"), FMOD_CREATESAMPLE, 0, 0, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE, 0, 0,
         FMOD_ERR_FILE_NOTFOUND},
        {"raw with 9 channels", garbage, FMOD_CREATESAMPLE | FMOD_OPENRAW, 0, 0, FMOD_SOUND_TYPE_UNKNOWN,
         FMOD_SOUND_FORMAT_PCM16, 9, 48000, FMOD_ERR_FORMAT},
        {"raw at 0 Hz", garbage, FMOD_CREATESAMPLE | FMOD_OPENRAW, 0, 0, FMOD_SOUND_TYPE_UNKNOWN,
         FMOD_SOUND_FORMAT_PCM16, 1, 0, FMOD_ERR_FORMAT},
        {"raw at 192001 Hz", garbage, FMOD_CREATESAMPLE | FMOD_OPENRAW, 0, 0, FMOD_SOUND_TYPE_UNKNOWN,
         FMOD_SOUND_FORMAT_PCM16, 1, 192001, FMOD_ERR_FORMAT},
        {"a wrong suggestion is only a hint", wav, FMOD_CREATESAMPLE, 0, 0, FMOD_SOUND_TYPE_OGGVORBIS,
         FMOD_SOUND_FORMAT_NONE, 0, 0, FMOD_OK},
        {"window inside the file", wav, FMOD_CREATESAMPLE, 0, size, FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_FORMAT_NONE, 0,
         0, FMOD_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FMOD_CREATESOUNDEXINFO info = Info();
        info.fileoffset = c.offset;
        info.length = c.length;
        info.suggestedsoundtype = c.suggested;
        info.format = c.rawFormat;
        info.numchannels = c.rawChannels;
        info.defaultfrequency = c.rawRate;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(c.path.c_str(), c.mode, &info, &sound), c.expected);
        // A sound must come back exactly when success is reported; on failure the pointer has to
        // stay null.
        EXPECT_EQ(sound != nullptr, c.expected == FMOD_OK);
        if (sound != nullptr)
            sound->release();
    }
    FMOD_CREATESOUNDEXINFO shortInfo = Info();
    // The file itself is good, so the wrong structure size alone must cause the refusal, and as a
    // parameter error rather than a format error.
    shortInfo.cbsize = 100;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(wav.c_str(), FMOD_CREATESAMPLE, &shortInfo, &sound), FMOD_ERR_INVALID_PARAM);
}

TEST_F(SoundKitTest, AnEmbeddedWindowOfAFileIsASoundOfItsOwn)
{
    ASSERT_NE(StartVoices(), nullptr);
    const std::string wav = MakeAudio(TestAudioKind::Wav16, 4800, 2);
    // Filler before and after the WAV makes both ends of the window matter: reading from the
    // file's start, or on to its end, would pick up bytes that are not part of the sound.
    std::vector<uint8_t> bytes(777, 0xEE);
    const std::vector<uint8_t> wavBytes = ReadBytes(wav);
    bytes.insert(bytes.end(), wavBytes.begin(), wavBytes.end());
    bytes.insert(bytes.end(), 300, 0xAB);
    const std::string bundle = File("bundle.resource");
    ASSERT_TRUE(WriteBytes(bundle, bytes));
    for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
    {
        FMOD_CREATESOUNDEXINFO info = Info();
        info.fileoffset = 777;
        info.length = static_cast<unsigned int>(wavBytes.size());
        FMOD::Sound* sound = Create(bundle, mode, &info);
        ASSERT_NE(sound, nullptr);
        unsigned int length = 0, raw = 0;
        EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(sound->getLength(&raw, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
        EXPECT_EQ(length, 4800u);
        // The raw length is that of the window, WAV header included, not that of the bundle, which
        // is 1077 bytes larger.
        EXPECT_EQ(raw, wavBytes.size());
        sound->release();
    }
}

// Damaged Ogg streams: the library's state after a failed decode is not sound (seeking on and
// decoding again once divided by zero inside it), so a stream that failed once stays failed, and
// a stream whose start does not decode fails at open.
TEST_F(SoundKitTest, DamagedOggStreamsFailOnceAndNeverDecodeAgain)
{
    using namespace FMOD::Internal;
    const std::string path = MakeAudio(TestAudioKind::Ogg, 24000, 2);
    const std::vector<uint8_t> good = ReadBytes(path);
    ASSERT_GT(good.size(), 1000u);
    // A fixed seed repeats the same damage on each run, though the standard distributions may give
    // other values with another standard library.
    std::mt19937 random(84);
    // Room for 8192 floats. Each read below asks for 4096 divided by the channel count, so stereo
    // reads 2048 frames, or 4096 floats, and a damaged header claiming more channels still stays
    // within the buffer.
    std::vector<float> out(4096 * 2);
    int opened = 0, failed = 0;
    for (int run = 0; run < 400; ++run)
    {
        std::vector<uint8_t> bytes = good;
        // Up to 8 bytes changed anywhere, or the stream cut short (every fourth run).
        if (run % 4 == 3)
            bytes.resize(std::uniform_int_distribution<size_t>(1, bytes.size() - 1)(random));
        // Streams that were cut get changed bytes too. Cutting comes first so that the indices
        // fall inside what is left, and at least one byte remains, so `size() - 1` cannot wrap.
        for (int n = std::uniform_int_distribution<int>(1, 8)(random); n > 0; --n)
            bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] = static_cast<uint8_t>(random());
        FMOD_RESULT result = FMOD_OK;
        // The source is built over `bytes`, which stays unchanged and in scope until the decoder
        // is destroyed at the end of the run.
        Decoder* decoder = OpenDecoder(OpenMemorySource(bytes.data(), bytes.size()), DecoderRequest(), &result);
        if (decoder == nullptr)
        {
            EXPECT_NE(FMOD_OK, result) << run;
            continue;
        }
        ++opened;
        bool bad = false;
        // A length of 0 is raised to 1, since `frames - 1` is unsigned and would otherwise wrap to
        // a huge position.
        const uint64_t frames = std::max<uint64_t>(decoder->length, 1);
        // Jumps both ways, to the last frame and to the start. For 24000 frames the targets are
        // 12000, 3428, 23999, 0 and 8000.
        const uint64_t seeks[] = {frames / 2, frames / 7, frames - 1, 0, frames / 3};
        for (uint64_t to : seeks)
        {
            // Reads up to the end or the first failure before each seek. The bound keeps a damaged
            // stream from looping without end; for stereo, 64 reads of 2048 frames are well beyond
            // the 24000 frames of the intact file.
            for (int reads = 0; reads < 64; ++reads)
            {
                const unsigned int got = decoder->Read(out.data(), 4096 / std::max(decoder->channels, 1));
                if (bad)
                {
                    ASSERT_EQ(0u, got) << run << ": read after a failed seek";
                }
                if (got == 0)
                    break;
            }
            // `bad` still describes the earlier seeks when it is tested here and is updated
            // afterwards, so the first failure is allowed and any later success fails the test.
            const bool seeked = decoder->Seek(to);
            if (bad)
            {
                ASSERT_FALSE(seeked) << run << ": seek after a failed seek";
            }
            bad = bad || !seeked;
        }
        failed += bad ? 1 : 0;
        DestroyDecoder(decoder);
    }
    // The damage reaches both outcomes: streams that open and streams whose seek fails.
    EXPECT_GT(opened, 0);
    // Without this check the rule about failed seeks could pass simply because no seek had failed.
    EXPECT_GT(failed, 0);
}

TEST_F(SoundKitTest, MemorySoundsPlayLikeFiles)
{
    ASSERT_NE(StartVoices(), nullptr);
    const std::string path = MakeAudio(TestAudioKind::Ogg, 9600, 1);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const LibraryDecode reference = DecodeWithLibrary(TestAudioKind::Ogg, path, 0);
    FMOD_CREATESOUNDEXINFO info = Info();
    // A pointer carries no size, so the byte count must be given here; the data itself goes in
    // place of the file name.
    info.length = static_cast<unsigned int>(bytes.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                  FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE, &info, &sound),
              FMOD_OK);
    Play(sound);
    // Asks for more than the 9600 frames encoded, because CountMismatches counts every missing
    // output frame as wrong.
    MixFrames(10000);
    int64_t firstBad = 0;
    // The mono reference is compared with both output channels, so one bad frame can count twice.
    EXPECT_EQ(CountMismatches(Output(), 0, reference.samples, 1, &firstBad), 0) << firstBad;
}

// File callbacks that never get their data ready.
FMOD_RESULT StalledOpen(const char*, unsigned int*, void**, void**)
{
    // Not ready means wait, not failure: a sound opened through these callbacks stays loading,
    // whereas a missing file ends in the error state.
    return FMOD_ERR_NOTREADY;
}
FMOD_RESULT StalledClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT StalledRead(void*, void*, unsigned int, unsigned int* read, void*)
{
    *read = 0;
    // Zero bytes together with not ready says that the data is late; zero bytes with success could
    // be taken for the end of the file.
    return FMOD_ERR_NOTREADY;
}
FMOD_RESULT StalledSeek(void*, unsigned int, void*)
{
    return FMOD_ERR_NOTREADY;
}

TEST_F(SoundKitTest, OpensWithoutBlockingOnTheLoaderThread)
{
    ASSERT_NE(StartVoices(), nullptr);
    const std::string path = MakeAudio(TestAudioKind::Ogg, 48000, 2);
    struct Case
    {
        std::string path;
        FMOD_MODE mode;
        FMOD_OPENSTATE final;
    } cases[] = {{path, FMOD_CREATESAMPLE, FMOD_OPENSTATE_READY},
                 {path, FMOD_CREATESTREAM, FMOD_OPENSTATE_READY},
                 {File("missing.ogg"), FMOD_CREATESAMPLE, FMOD_OPENSTATE_ERROR}};
    for (const Case& c : cases)
    {
        // Even the missing file must give a sound here, because in this mode the failure shows up
        // later through the open state.
        FMOD::Sound* sound = Create(c.path, c.mode | FMOD_NONBLOCKING);
        ASSERT_NE(sound, nullptr);
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        // The deadline turns a load that hangs into a failed state check instead of a test that
        // does not finish.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (state == FMOD_OPENSTATE_LOADING && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(state, c.final);
        unsigned int length = 0;
        // A sound whose open failed has no length to give and answers not ready, yet it still has
        // to be released like the others.
        EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM),
                  c.final == FMOD_OPENSTATE_READY ? FMOD_OK : FMOD_ERR_NOTREADY);
        EXPECT_EQ(sound->release(), FMOD_OK);
    }
}

TEST_F(SoundKitTest, ReleasingASoundThatNeverOpensAbandonsTheOpen)
{
    ASSERT_NE(StartVoices(), nullptr);
    FMOD_CREATESOUNDEXINFO info = Info();
    info.useropen = &StalledOpen;
    info.userclose = &StalledClose;
    info.userread = &StalledRead;
    info.userseek = &StalledSeek;
    FMOD::Sound* sound = Create("download", FMOD_CREATESTREAM | FMOD_NONBLOCKING, &info);
    ASSERT_NE(sound, nullptr);
    // Gives the loader time to begin the open, so that the release below meets an attempt already
    // under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Starts as ready, so a call that leaves it unwritten fails the check.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    sound->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, FMOD_OPENSTATE_LOADING);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_ERR_NOTREADY);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sound->release(), FMOD_OK);
    // The open cannot complete, so a release that waited for it would hang; the bound is generous
    // enough for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Bounded random damage to each decoder's input: nothing may crash or read outside its buffers.
TEST_F(SoundKitTest, DamagedFilesAreRefusedOrPlayedNeverTrusted)
{
    ASSERT_NE(StartVoices(256), nullptr);
    const TestAudioKind kinds[] = {TestAudioKind::Wav16, TestAudioKind::Wav24, TestAudioKind::Ogg, TestAudioKind::Mp3,
                                   TestAudioKind::Mod};
    uint32_t state = 12345;
    // A linear congruential generator with a fixed start, so the damage repeats. The lowest bits
    // of such a generator have very short periods, hence the shift before use.
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (TestAudioKind kind : kinds)
    {
        SCOPED_TRACE(TestAudioKindName(kind));
        const std::vector<uint8_t> original = ReadBytes(MakeAudio(kind, 4800, 2));
        for (int round = 0; round < 60; ++round)
        {
            std::vector<uint8_t> bytes = original;
            const int damage = 1 + static_cast<int>(next() % 16);
            for (int i = 0; i < damage; ++i)
            {
                // Mostly in the headers, where the lengths and counts are.
                const size_t span = next() % 4 == 0 ? bytes.size() : std::min<size_t>(bytes.size(), 1200);
                // Three times in four the change lands in the first 1200 bytes, or anywhere when
                // the file is shorter than that.
                bytes[next() % span] = static_cast<uint8_t>(next());
            }
            // Cutting every fifth round while the mode changes every round lets the 12 cuts per
            // kind fall on each of the three modes four times. At least one byte is kept.
            if (round % 5 == 4)
                bytes.resize(next() % bytes.size() + 1);
            FMOD_CREATESOUNDEXINFO info = Info();
            // Taken after the cut, so the length given matches the bytes that are really there.
            info.length = static_cast<unsigned int>(bytes.size());
            const FMOD_MODE modes[] = {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM};
            FMOD::Sound* sound = nullptr;
            const FMOD_RESULT result = system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                                           FMOD_OPENMEMORY | modes[round % 3], &info, &sound);
            if (result != FMOD_OK)
            {
                EXPECT_EQ(sound, nullptr);
                continue;
            }
            int channels = 0;
            EXPECT_EQ(sound->getFormat(nullptr, nullptr, &channels, nullptr), FMOD_OK);
            EXPECT_GE(channels, 1);
            // Eight is the most channels a sound may have here, in line with the nine-channel raw
            // file refused above.
            EXPECT_LE(channels, 8);
            FMOD::Channel* channel = Play(sound);
            // The result is not checked because a damaged sound may be shorter than the chosen
            // position; either answer is acceptable.
            if (channel != nullptr)
                channel->setPosition(static_cast<unsigned int>(next() % 4000), FMOD_TIMEUNIT_PCM);
            Mix(4);
            system->update();
            // Released inside the round, before the memory it was opened from goes out of scope.
            sound->release();
        }
    }
}
} // namespace

// A module of a few kilobytes whose patterns play for hours (slowest speed and tempo, 128 orders)
// renders into a sample cut at the tracker cap: the sound opens, its length ends there, and no
// allocation follows the promised play length (the suite runs under a 64 MB cap in sanitizer
// builds).
TEST_F(SoundKitTest, ATrackerModuleDecodedAsASampleStopsAtTheTrackerCap)
{
    ASSERT_NE(StartVoices(), nullptr);
    std::vector<uint8_t> module = MakeModModule(512);
    module[950] = 128; // song length: pattern 0 played 128 times
    // Pattern data follows 20 bytes of title, 31 sample records of 30 bytes, two single bytes, 128
    // orders and a 4-byte tag: 1084 in all. Each cell is 4 bytes, with the effect in the low half
    // of byte 2 and its parameter in byte 3.
    uint8_t* row0 = module.data() + 1084;
    // Effect F sets the speed for parameters below 0x20 and the tempo from 0x20 up, so 0x1F and
    // 0x20 are the slowest of each. A tick lasts 2.5/32 s, a row of 31 ticks about 2.42 s, 64 rows
    // 155 s, and 128 orders about five and a half hours.
    row0[4 + 2] = 0x0F; // channel 2: speed 31 ticks a row
    row0[4 + 3] = 0x1F;
    row0[8 + 2] = 0x0F; // channel 3: tempo 32
    row0[8 + 3] = 0x20;
    // Byte 54: row 3, second channel, effect byte. A break left there would end the pattern early
    // and shorten the song.
    row0[(3 * 4 + 1) * 4 + 2] = 0; // no pattern break: all 64 rows
    FMOD_CREATESOUNDEXINFO info = Info();
    info.length = static_cast<unsigned int>(module.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(module.data()),
                                  FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_2D, &info, &sound),
              FMOD_OK);
    unsigned int frames = 0;
    ASSERT_EQ(sound->getLength(&frames, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_GT(frames, 48000u * 60u);                       // over a minute rendered
    // 32 MB of stereo floats is 4194304 frames, about 87 seconds at 48000 Hz, so the one-minute
    // lower bound leaves room below the cap.
    EXPECT_LE(frames, (32u << 20) / (2u * sizeof(float))); // and no more than the cap holds
    sound->release();
}
