// Clips fed from a web download: the type from the URL, realtime and complete downloads, and the
// kit file callbacks over the download, and downloads arriving while the kit reads them (run these
// under the tsan preset).
#include "Runtime/Audio/AudioDownloadStream.h"
#include "SoundTestSupport.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
// A download whose bytes arrive when the test says so, from any thread: bytes come under the
// download's lock, and whether it finished is answered without it (as a web download answers).
class TestDownload final : public AudioDownloadStream
{
  public:
    // The bytes are fixed here and never change size, so GetTotalSize and GetData hold from the
    // start, even for bytes that have not arrived; GetReceivedBytes is what limits how much a
    // reader may use.
    explicit TestDownload(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    bool IsFinished() const override { return m_Received == m_Bytes.size(); }
    void Lock() override { m_Mutex.lock(); }
    void Unlock() override { m_Mutex.unlock(); }
    uint32_t GetTotalSize() const override { return static_cast<uint32_t>(m_Bytes.size()); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    size_t GetReceivedBytes() const override { return m_Received; }
    // Adds to what has arrived and stops at the full size, so Receive(1u << 30) completes any
    // download these tests make, and Receive(100) after 40 of 100 bytes gives 100, not 140.
    void Receive(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Received = std::min(m_Bytes.size(), m_Received + bytes);
    }

  private:
    std::vector<uint8_t> m_Bytes;
    // Atomic because IsFinished and GetReceivedBytes read it without the mutex while Receive may
    // be running on another thread. The mutex in Receive makes its read, add and store one step.
    std::atomic<size_t> m_Received{0};
    std::mutex m_Mutex;
};

class AudioClipDownloadTest : public SoundLayerTest
{
  protected:
    // A clip with no stored channels, frequency or length and a default resource, so whatever the
    // tests later read from it has to come from the download.
    AudioClip* WebClip()
    {
        AudioClip* clip = MakeClip("", 0, 0, 0.0f);
        clip->m_Resource = StreamedResource();
        return clip;
    }
    // Writes half a second of stereo sound (24000 frames at 48000 Hz) and reads the file back into
    // memory. Nothing here deletes the result: heap downloads go to InitFromStream calls expected
    // to succeed, while those expected to be refused live on the stack.
    TestDownload* Download(TestAudioKind kind)
    {
        const std::string name = MakeFile(kind, "web.bin", 24000, 2, 48000);
        return TARVO_NEW(TestDownload, kMemAudio)(ReadBytes(FolderPath(name.c_str())));
    }
};

TEST_F(AudioClipDownloadTest, TheUrlNamesTheTypeOrTheClipIsRefused)
{
    TestDownload* mp3 = Download(TestAudioKind::Mp3);
    mp3->Receive(1u << 30);
    AudioClip* clip = WebClip();
    // The upper-case extension is deliberate input: GetAudioTypeFromExtension itself answers 0 for
    // "MP3", so the URL path has to fold the case before it looks the type up.
    ASSERT_TRUE(clip->InitFromStream(mp3, "http://example.invalid/music/Song.MP3", false, false, 0));
    EXPECT_EQ(clip->GetLegacyData()->m_Type, 13);
    EXPECT_TRUE(clip->IsLegacyReady());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetChannelCount(), 2);
    EXPECT_EQ(clip->GetFrequency(), 48000);
    // MP3 at this rate codes blocks of 1152 samples, and 24000 is not a multiple of that: 21
    // blocks already decode to 24192, so only a lower bound can be checked.
    EXPECT_GT(clip->GetSampleCount(), 24000u);

    console.Clear();
    TestDownload unknown(std::vector<uint8_t>(16, 1));
    EXPECT_FALSE(WebClip()->InitFromStream(&unknown, "http://example.invalid/a.aiff", false, false, 0));
    EXPECT_TRUE(console.Contains(
        "Unable to determine the audio type from the URL (http://example.invalid/a.aiff) . Please specify the type."))
        << console.Text();

    console.Clear();
    TestDownload tracker(MakeModModule());
    // No byte has arrived, so the refusal rests on the extension and the realtime argument alone;
    // the same extension with realtime off is accepted in the next test.
    EXPECT_FALSE(WebClip()->InitFromStream(&tracker, "http://example.invalid/a.xm", true, false, 0));
    EXPECT_TRUE(console.Contains("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime")) << console.Text();
}

TEST_F(AudioClipDownloadTest, ACompleteDownloadIsNeededUnlessItPlaysWhileArriving)
{
    TestDownload* module = TARVO_NEW(TestDownload, kMemAudio)(MakeModModule());
    AudioClip* clip = WebClip();
    ASSERT_TRUE(clip->InitFromStream(module, "http://example.invalid/song.xm", false, false, 0));
    EXPECT_FALSE(clip->IsLegacyReady());
    // A partial module must leave the clip waiting, with its state unchanged, since realtime is
    // off.
    module->Receive(500);
    EXPECT_FALSE(clip->IsLegacyReady());
    EXPECT_EQ(clip->GetLegacyData()->m_State, 3);
    module->Receive(1u << 30);
    EXPECT_TRUE(clip->IsLegacyReady());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    SoundChannel channel = clip->CreateChannel(false, 0);
    EXPECT_TRUE(channel.IsAlive());

    // Played while it arrives: the sound exists once the first bytes are there.
    TestDownload* ogg = Download(TestAudioKind::Ogg);
    AudioClip* live = WebClip();
    ASSERT_TRUE(live->InitFromStream(ogg, "http://example.invalid/live.ogg", true, false, 0));
    EXPECT_FALSE(live->IsLegacyReady());
    ogg->Receive(1u << 30);
    EXPECT_TRUE(live->IsLegacyReady());
    EXPECT_EQ(live->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

TEST(AudioDownloadCallbacks, AnswerNotReadyBeforeAnyByteAndRefuseSeeksPastThem)
{
    TestDownload download(std::vector<uint8_t>(100, 7));
    // The callbacks take the stream's address in place of a file name. The cast to the base class
    // comes first because the callbacks see an AudioDownloadStream, whose address need not equal
    // that of the derived object.
    const char* name = reinterpret_cast<const char*>(static_cast<AudioDownloadStream*>(&download));
    unsigned int size = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    EXPECT_EQ(AudioDownloadOpen(nullptr, &size, &handle, &userData), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioDownloadOpen(name, &size, &handle, &userData), FMOD_ERR_NOTREADY);
    download.Receive(40);
    ASSERT_EQ(AudioDownloadOpen(name, &size, &handle, &userData), FMOD_OK);
    // Open reports the total size, not the 40 bytes received so far.
    EXPECT_EQ(size, 100u);
    uint8_t buffer[64] = {};
    unsigned int read = 0;
    EXPECT_EQ(AudioDownloadRead(handle, buffer, 30, &read, userData), FMOD_OK);
    EXPECT_EQ(read, 30u);
    // 30 of the 40 received bytes are consumed, so asking for 30 more delivers the last 10 and
    // reports the end of the file with them.
    EXPECT_EQ(AudioDownloadRead(handle, buffer, 30, &read, userData), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, 10u);
    // The limit for a seek is what has arrived, not the total: 41 is refused, while 40, just past
    // the last received byte, is allowed. Once all 100 bytes are there the limit moves to 100.
    EXPECT_EQ(AudioDownloadSeek(handle, 41, userData), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioDownloadSeek(handle, 40, userData), FMOD_OK);
    download.Receive(100);
    EXPECT_EQ(AudioDownloadSeek(handle, 101, userData), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioDownloadSeek(handle, 100, userData), FMOD_OK);
    EXPECT_EQ(AudioDownloadRead(handle, buffer, 1, &read, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioDownloadClose(handle, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioDownloadClose(handle, userData), FMOD_OK);
}

// A download arrives on its own thread while the main thread asks whether the clip is ready and
// plays it, and the kit's loader and stream threads read what has come so far.
TEST_F(AudioClipDownloadTest, DownloadsArriveWhileTheKitReadsThem)
{
    BlockPump pump(manager->GetFMODSystem());
    pump.WaitForFirstBlock();
    for (const bool realtime : {true, false})
    {
        SCOPED_TRACE(realtime ? "played while arriving" : "played once complete");
        TestDownload* download = Download(TestAudioKind::Ogg);
        AudioClip* clip = WebClip();
        ASSERT_TRUE(clip->InitFromStream(download, "http://example.invalid/arriving.ogg", realtime, false, 0));
        // The thread must be joined before this scope ends, as destroying a joinable std::thread
        // terminates the process. The checks up to the join are therefore EXPECTs: a failing
        // ASSERT would return early.
        std::thread producer(
            [download]
            {
                while (!download->IsFinished())
                {
                    download->Receive(512);
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
        SoundChannel channel;
        // Gives up after 2000 tries. A try that finds the clip not ready sleeps for at least 200
        // microseconds; one that gets a dead channel from a ready clip simply tries again.
        for (int frame = 0; frame < 2000 && !channel.IsAlive(); ++frame)
        {
            if (clip->IsLegacyReady())
                channel = clip->CreateChannel(false, 0);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_TRUE(channel.IsAlive());
        // Checked for the second pass only: a channel made before the last byte would mean the
        // clip had not waited.
        EXPECT_TRUE(realtime || download->IsFinished()) << "a complete download is waited for";
        for (int frame = 0; frame < 6; ++frame)
        {
            pump.WaitForNextBlock();
            Frames(1);
        }
        // Joining first means every byte has arrived before the load state is checked.
        producer.join();
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        if (channel.IsAlive())
            channel->Stop();
        Frames(1);
    }
}
} // namespace
