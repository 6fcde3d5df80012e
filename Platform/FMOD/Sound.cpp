// Sounds: creation, opening (at once or on the loader thread), the stream thread's read-ahead and
// the sound queries.
#include "Platform/FMOD/Internal/KitObjects.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace FMOD
{
namespace Internal
{
namespace
{
// The size must be a power of two, since positions are masked rather than divided. At 48 kHz,
// 32768 frames hold about 0.68 s of read-ahead.
constexpr uint32_t kStreamRingFrames = 32768;
// One read-ahead step decodes at most this many frames, so an empty ring takes eight steps to fill
// (32768 / 4096). DecodeAll reads in the same portions.
constexpr uint32_t kStreamReadFrames = 4096;
static_assert((kStreamRingFrames & (kStreamRingFrames - 1)) == 0, "ring positions are masked");
// A decoded sample may not grow past this (hostile headers can promise anything).
constexpr size_t kMaxDecodedBytes = size_t(1) << 30;
// A tracker module rendered into a sample ends here (about 87 s of stereo at 48 kHz): its play
// length comes from its patterns, and a few kilobytes of them can play for hours.
constexpr size_t kMaxTrackerSampleBytes = size_t(32) << 20;

// Tracker modules get their own size cap in DecodeAll and are cut there, where other types fail.
bool IsTrackerType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_XM;
}

// Decodes everything into one block of floats; FMOD_ERR_MEMORY past the cap, except that a
// tracker module's rendering is cut at its own cap.
FMOD_RESULT DecodeAll(Decoder& decoder, float** pcm, uint64_t* frames)
{
    // Bytes per frame of decoded float data, whatever the source's own bit depth: 8 for stereo.
    const size_t frameBytes = static_cast<size_t>(decoder.channels) * sizeof(float);
    const bool tracker = IsTrackerType(decoder.type);
    const size_t maxBytes = tracker ? kMaxTrackerSampleBytes : kMaxDecodedBytes;
    // With a usable declared length, one spare frame is added so that the read that finds the end
    // still has room. A 1000-frame sound gets 1001 slots: after 1000 frames a read of one frame
    // returns 0 and the loop ends without growing the block. An unknown or too large length starts
    // at 65536 frames and doubles.
    size_t capacity = decoder.length != 0 && decoder.length < (maxBytes / frameBytes)
                          ? static_cast<size_t>(decoder.length) + 1
                          : 65536;
    float* data = static_cast<float*>(KitAllocate(capacity * frameBytes, FMOD_MEMORY_SAMPLEDATA));
    if (data == nullptr)
        return FMOD_ERR_MEMORY;
    size_t count = 0;
    for (;;)
    {
        // The block is full but the decoder has not yet reported its end, so the declared length
        // was absent or too short.
        if (count == capacity)
        {
            // A stereo module that starts at 65536 frames (512 KiB) doubles up to 4194304 frames
            // (exactly 32 MiB). The next doubling would pass the cap, so what has been decoded so
            // far becomes the sample.
            if (tracker && (capacity * 2) * frameBytes > maxBytes)
                break;
            if ((capacity * 2) * frameBytes > maxBytes)
            {
                KitFree(data, FMOD_MEMORY_SAMPLEDATA);
                return FMOD_ERR_MEMORY;
            }
            // Old and new block exist side by side during the copy, so growth briefly needs three
            // times the old capacity.
            float* grown = static_cast<float*>(KitAllocate(capacity * 2 * frameBytes, FMOD_MEMORY_SAMPLEDATA));
            if (grown == nullptr)
            {
                KitFree(data, FMOD_MEMORY_SAMPLEDATA);
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(grown, data, count * frameBytes);
            KitFree(data, FMOD_MEMORY_SAMPLEDATA);
            data = grown;
            capacity *= 2;
        }
        // The request never goes past the block's free frames, which keeps count at or below
        // capacity.
        const size_t want = capacity - count < kStreamReadFrames ? capacity - count : kStreamReadFrames;
        // The offset counts floats, not frames, hence the multiplication by the channel count.
        const unsigned int got = decoder.Read(data + count * decoder.channels, static_cast<unsigned int>(want));
        count += got;
        if (got == 0)
            break;
    }
    *pcm = data;
    *frames = count;
    // The caller now owns the block and frees it as FMOD_MEMORY_SAMPLEDATA. On the error paths
    // neither output is written.
    return FMOD_OK;
}

// Reads the whole window into kit memory.
FMOD_RESULT ReadAll(ByteSource& source, uint8_t** bytes)
{
    // An empty window can hold no sound, and the upper limit also keeps the cast to size_t below
    // from losing bits.
    const uint64_t size = source.Size();
    if (size == 0 || size > kMaxDecodedBytes)
        return FMOD_ERR_FORMAT;
    uint8_t* data = static_cast<uint8_t*>(KitAllocate(static_cast<size_t>(size), FMOD_MEMORY_SAMPLEDATA));
    if (data == nullptr)
        return FMOD_ERR_MEMORY;
    uint64_t done = 0;
    while (done < size)
    {
        // A read may deliver less than asked, so the loop goes on from where the last one stopped.
        const long long got = source.Read(data + done, static_cast<size_t>(size - done));
        // Size() promised more bytes, so an early end is an error as well: a sound is not kept
        // with part of its data missing.
        if (got <= 0)
        {
            KitFree(data, FMOD_MEMORY_SAMPLEDATA);
            return FMOD_ERR_FILE_BAD;
        }
        done += static_cast<uint64_t>(got);
    }
    *bytes = data;
    return FMOD_OK;
}

// Copies what the decoder found in the data to the sound. The length is the declared one; for a
// sample, OpenSound then replaces it with the count of frames really decoded.
void TakeFormat(SoundObject& sound, const Decoder& decoder)
{
    sound.type = decoder.type;
    sound.format = decoder.format;
    sound.bits = decoder.bits;
    sound.channels = decoder.channels;
    sound.frequency = static_cast<float>(decoder.rate);
    sound.length = decoder.length;
}

// Opens the data and makes the sound's PCM, encoded bytes or stream. Any thread.
FMOD_RESULT OpenSound(SoundObject& sound)
{
    // Whatever has been made when an error returns stays in the sound's fields, and DestroySound
    // frees it from there. That is why partial results are not undone here.
    FMOD_RESULT result = FMOD_OK;
    ByteSource* source = nullptr;
    // For a memory sound, createSound put a copy of the caller's bytes in the name field. Moving
    // the pointer and clearing name leaves the block with one owner, so it is freed once.
    if ((sound.mode & FMOD_OPENMEMORY) != 0)
    {
        // The bytes move to the sound: a compressed sample keeps them.
        sound.encoded = reinterpret_cast<uint8_t*>(sound.name);
        sound.name = nullptr;
        source = OpenMemorySource(sound.encoded, sound.memoryLength);
        result = source != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    }
    else if ((sound.mode & FMOD_OPENUSER) != 0)
    {
        // For a user sound the length given at creation is the amount of PCM the callbacks can
        // supply, and the raw format tells how to read it.
        source = OpenUserPCMSource(sound.user, sound.fileLength, sound.request.rawFormat);
        result = source != nullptr ? FMOD_OK : FMOD_ERR_FORMAT;
    }
    else
        source = OpenFileSource(sound.files, sound.userName != nullptr ? sound.userName : sound.name, sound.fileOffset,
                                sound.fileLength, &sound.abandon, (sound.mode & FMOD_NONBLOCKING) != 0, &result);
    if (source == nullptr)
        return result;
    // Taken before the decoder gets the source; FromFrames reports it for FMOD_TIMEUNIT_RAWBYTES.
    sound.rawBytes = source->Size();

    // A compressed sample keeps its encoded bytes in memory. One opened from memory has them
    // already; for others the whole window is read in, and the decoder then opens on that copy
    // instead of the file.
    if (sound.kind == SoundKind::Compressed && sound.encoded == nullptr)
    {
        result = ReadAll(*source, &sound.encoded);
        DestroySource(source);
        if (result != FMOD_OK)
            return result;
        source = OpenMemorySource(sound.encoded, static_cast<size_t>(sound.rawBytes));
        if (source == nullptr)
            return FMOD_ERR_MEMORY;
    }
    // The source is handed over here and OpenSound does not touch it again.
    Decoder* decoder = OpenDecoder(source, sound.request, &result);
    if (decoder == nullptr)
        return result;
    TakeFormat(sound, *decoder);
    switch (sound.kind)
    {
    case SoundKind::Sample:
        // Passing sound.length as the output replaces the header's length with the real one, so
        // the loop end below fits the PCM that exists.
        result = DecodeAll(*decoder, &sound.pcm, &sound.length);
        DestroyDecoder(decoder);
        // The encoded bytes are needed only while decoding. They go after the decoder, which reads
        // from them, and with the memory type createSound allocated them under. Clearing the
        // pointer keeps DestroySound from freeing them again.
        if ((sound.mode & FMOD_OPENMEMORY) != 0)
        {
            KitFree(sound.encoded, FMOD_MEMORY_NORMAL);
            sound.encoded = nullptr;
        }
        if (result != FMOD_OK)
            return result;
        break;
    case SoundKind::Compressed:
        // Only the format and length were wanted from this decoder; the encoded bytes stay with
        // the sound.
        DestroyDecoder(decoder);
        break;
    case SoundKind::Stream:
        // Stored before the ring is allocated, so that DestroySound finds the decoder if that
        // allocation fails.
        sound.decoder = decoder;
        sound.ringFrames = kStreamRingFrames;
        // One block holds the interleaved samples followed by the source frame numbers that
        // RingIndices finds. The two parts are allocated and freed together.
        sound.ring = static_cast<float*>(
            KitAllocate(static_cast<size_t>(kStreamRingFrames) * sound.channels * (sizeof(float) + sizeof(uint32_t)),
                        FMOD_MEMORY_STREAM_DECODE));
        if (sound.ring == nullptr)
            return FMOD_ERR_MEMORY;
        break;
    }
    // Every sound that opens has at least one frame. The subtraction below and the one in
    // setLoopPoints rely on it.
    if (sound.length == 0)
        return FMOD_ERR_FORMAT;
    sound.loopStart = 0;
    // The loop end is the last frame played, not the one after: 48000 frames give 47999. The
    // default loop covers the whole sound, and a length beyond 32 bits is limited to what the
    // field can hold.
    sound.loopEnd = static_cast<uint32_t>(sound.length > 0xFFFFFFFFull ? 0xFFFFFFFEull : sound.length - 1);
    return FMOD_OK;
}

// The frame numbers start right behind the samples. For a stereo ring that is 32768 * 2 = 65536
// floats into the block. There is one number for each ring frame, not for each channel.
uint32_t* RingIndices(SoundObject& sound)
{
    return reinterpret_cast<uint32_t*>(sound.ring + static_cast<size_t>(sound.ringFrames) * sound.channels);
}

// One read-ahead step of a stream, decoded in place into the ring's free frames; false when there
// was nothing to do. Whoever holds the system's soundsMutex (or has the stream to itself) is the
// ring's one writer and may fill it.
bool FillStream(SoundObject& sound)
{
    // Relaxed is enough, because the writer reads back its own count. The counts keep growing and
    // are masked only when a slot is needed, so a full ring and an empty one cannot be confused.
    const uint64_t written = sound.ringWritten.load(std::memory_order_relaxed);
    // An ended stream stays ended until SeekStream stores a new count without the bit.
    if ((written & kRingEndBit) != 0)
        return false;
    // Acquire: the reader is done with the frames it took before they are written over.
    const uint64_t taken = sound.ringTaken.load(std::memory_order_acquire);
    // With 40000 frames written and 10000 taken, 30000 are waiting and 2768 are free.
    const uint32_t space = sound.ringFrames - static_cast<uint32_t>(written - taken);
    // Waits until at least 1024 frames are free, which spares the decoder a run of tiny reads.
    if (space < kStreamReadFrames / 4)
        return false;
    bool loop = false;
    uint64_t loopStart = 0;
    uint64_t loopLimit = 0;
    {
        // setLoopPoints changes both ends under this mutex, so the pair copied here belongs
        // together. The lock is let go before decoding, which may take long.
        std::lock_guard<std::mutex> lock(sound.ringMutex);
        loop = sound.streamLoop;
        loopStart = sound.loopStart;
        // One past the last loop frame, computed in 64 bits so that the largest loop end does not
        // wrap to 0.
        loopLimit = static_cast<uint64_t>(sound.loopEnd) + 1;
    }
    const uint32_t want = space < kStreamReadFrames ? space : kStreamReadFrames;
    const size_t channels = static_cast<size_t>(sound.channels);
    uint32_t* indices = RingIndices(sound);
    const uint32_t mask = sound.ringFrames - 1;
    // Decodes up to `want` frames; a looping stream wraps after its loop end (a short loop many
    // times over).
    uint32_t got = 0;
    uint64_t at = sound.ringNextFrame;
    bool end = false;
    for (int wraps = 0; got < want && !end; ++wraps)
    {
        // Up to the ring's end, then from its start (that split is not a wrap).
        const uint32_t slot = static_cast<uint32_t>(written + got) & mask;
        uint32_t ask = want - got;
        // From slot 30232 only 2536 frames remain before the ring's end. A request for 4096 is cut
        // to that, and the next pass continues at slot 0.
        const bool ringSplit = ask > sound.ringFrames - slot;
        if (ringSplit)
            ask = sound.ringFrames - slot;
        // Stops the read exactly at the loop's end. The first comparison also guards the unsigned
        // subtraction, which would underflow for a position past the limit.
        if (loop && at < loopLimit && loopLimit - at < ask)
            ask = static_cast<uint32_t>(loopLimit - at);
        const unsigned int read = sound.decoder->Read(sound.ring + static_cast<size_t>(slot) * channels, ask);
        uint32_t* __restrict index = indices + slot;
        // Each ring frame is labelled with its source frame. After a loop wrap the source position
        // can no longer be worked out from the running count, so it has to be stored beside the
        // samples.
        const uint32_t first = static_cast<uint32_t>(at);
        unsigned int i = 0;
        for (; i + 4 <= read; i += 4)
        {
            index[i] = first + i;
            index[i + 1] = first + i + 1;
            index[i + 2] = first + i + 2;
            index[i + 3] = first + i + 3;
        }
        // The up to three frames left over by the groups of four.
        for (; i < read; ++i)
            index[i] = first + i;
        got += read;
        at += read;
        // For a looping stream, reaching the loop's end counts as the end even though the data
        // goes on. Running out of data counts for any stream.
        const bool atEnd = read == 0 || (loop && at >= loopLimit);
        if (!atEnd)
        {
            if (ringSplit && read == ask)
                --wraps;
            continue;
        }
        // If nothing was read while already standing at the loop start, another seek there would
        // give nothing either, so the stream ends. A failed seek ends it as well.
        if (loop && wraps < 64 && (read > 0 || at != loopStart) && sound.decoder->Seek(loopStart))
            at = loopStart;
        else
            end = true;
    }
    // Kept for the next step, which continues decoding from here. It can be smaller than before
    // when the loop wrapped.
    sound.ringNextFrame = at;
    // Release: the frames (and the end) are there before the reader sees the count.
    sound.ringWritten.store((written + got) | (end ? kRingEndBit : 0), std::memory_order_release);
    // Also true when the step only found the end, since that changes the published state. The next
    // call then sees the end bit and returns false.
    return true;
}

// Fills the ring up (the caller may fill the stream).
void PrefillStream(SoundObject& sound)
{
    // The count of steps is bounded, so the fill ends even if frames are being taken out
    // meanwhile. It stops sooner when the ring is full or the stream has ended.
    for (uint32_t i = 0; i < kStreamRingFrames / kStreamReadFrames && FillStream(sound); ++i)
    {
    }
}

// The loader thread's body. It holds the sounds lock except while it waits or opens a sound, so
// the queue and the opening pointer change together as others see them.
void RunLoader(SystemObject& system)
{
    std::unique_lock<std::mutex> lock = LockSounds(system);
    for (;;)
    {
        // A stop wins over queued work. StopSoundThreads has already marked the sounds left in the
        // queue as failed.
        system.soundsChanged.wait(lock, [&] { return system.soundThreadsStop || !system.openQueue.Empty(); });
        if (system.soundThreadsStop)
            return;
        SoundObject& sound = *system.openQueue[0];
        system.openQueue.EraseAt(0);
        // Set under the same lock that took the sound off the queue. At any moment Sound::release
        // finds it either queued or being opened, and so knows whether it must wait.
        system.opening = &sound;
        // Opening may block on files or callbacks for long, so other threads must be able to take
        // the lock meanwhile.
        lock.unlock();
        const FMOD_RESULT result = sound.abandon.load() ? FMOD_ERR_FILE_BAD : OpenSound(sound);
        // Done before the sound joins the streams list. Until then this thread is the ring's only
        // writer.
        if (result == FMOD_OK && sound.kind == SoundKind::Stream)
            PrefillStream(sound);
        LockSounds(system, lock);
        system.opening = nullptr;
        // A sound abandoned during the open is not given to the stream thread, since its release
        // is already waiting to destroy it.
        const bool streamed = result == FMOD_OK && sound.kind == SoundKind::Stream && !sound.abandon.load();
        if (streamed)
            system.streams.PushBack(&sound);
        // Stored after the open has filled the fields, so a caller that sees READY can read them.
        sound.openState.store(result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR);
        // From here on a waiting release may destroy the sound as soon as the lock is let go, so
        // the loop does not touch it again.
        sound.loaderDone = true;
        // The loader and waiting releases share this condition variable with different predicates,
        // so all of them have to be woken.
        system.soundsChanged.notify_all();
        if (streamed)
            WakeStreamer(system);
    }
}

// The stream thread's body. In each round every stream gets one step, so one that needs much
// decoding does not hold up the rest until it is full. The thread sleeps only after a round in
// which no stream could be filled.
void RunStreamer(SystemObject& system)
{
    for (;;)
    {
        bool worked = false;
        {
            // Held for the whole round: Sound::release takes the same lock to remove a stream, so
            // none is destroyed while being filled.
            std::lock_guard<std::mutex> lock(system.soundsMutex);
            if (system.soundThreadsStop)
            {
                // Nothing more is read ahead: a wait for this thread ends too.
                std::lock_guard<std::mutex> wake(system.streamWakeMutex);
                system.streamerStopped = true;
                system.streamerIdled.notify_all();
                return;
            }
            for (size_t i = 0; i < system.streams.Size(); ++i)
                if (!system.streams[i]->abandon.load(std::memory_order_relaxed))
                    worked |= FillStream(*system.streams[i]);
        }
        if (worked)
        {
            // Let a waiting thread in between rounds (seeks, releases and opens take the lock).
            if (system.soundsLockWaiters.load(std::memory_order_relaxed) > 0)
                std::this_thread::yield();
            continue;
        }
        std::unique_lock<std::mutex> wake(system.streamWakeMutex);
        // A wake that came during the last round left the flag set. The thread then skips the wait
        // and looks again, so no wake is lost between the round and the sleep.
        if (!system.streamWakeDue)
        {
            // Announced under the wake mutex; StandIn::WaitForStreams waits for this.
            system.streamerIdle = true;
            system.streamerIdled.notify_all();
            system.streamWake.wait(wake, [&] { return system.streamWakeDue; });
            system.streamerIdle = false;
        }
        system.streamWakeDue = false;
    }
}

// Turns a position in the caller's unit into frames; false for a unit that cannot name a position,
// FMOD_TIMEUNIT_RAWBYTES included. At 44100 Hz, 1500 ms become 66150 frames; 4096 PCM bytes of
// 16-bit stereo become 1024.
bool ToFrames(const SoundObject& sound, unsigned int value, FMOD_TIMEUNIT unit, uint64_t* frames)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM:
        *frames = value;
        return true;
    case FMOD_TIMEUNIT_MS:
        *frames = static_cast<uint64_t>(static_cast<double>(value) * sound.frequency / 1000.0);
        return true;
    // Sources with less than 8 bits, or none stated, count as one byte per sample, so the divisor
    // does not become 0 through the bit depth.
    case FMOD_TIMEUNIT_PCMBYTES:
        *frames = value / (static_cast<uint64_t>(sound.channels) * (sound.bits / 8 > 0 ? sound.bits / 8 : 1));
        return true;
    default:
        return false;
    }
}

// The way back from ToFrames: 66150 frames at 44100 Hz give 1500 ms. An unknown unit clears ok and
// yields 0.
unsigned int FromFrames(const SoundObject& sound, uint64_t frames, FMOD_TIMEUNIT unit, bool* ok)
{
    *ok = true;
    uint64_t value = 0;
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM:
        value = frames;
        break;
    case FMOD_TIMEUNIT_MS:
        value = static_cast<uint64_t>(static_cast<double>(frames) * 1000.0 / sound.frequency);
        break;
    case FMOD_TIMEUNIT_PCMBYTES:
        value = frames * sound.channels * static_cast<uint64_t>(sound.bits / 8);
        break;
    // The size of the encoded data as a whole; the frames argument plays no part.
    case FMOD_TIMEUNIT_RAWBYTES:
        value = sound.rawBytes;
        break;
    default:
        *ok = false;
        break;
    }
    // The interface returns 32 bits. A larger value is held at the maximum instead of wrapping to
    // a small, believable number.
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(value);
}

// The state is stored after OpenSound has filled the sound, so a true answer means its format,
// length and loop points can be read. Sounds still loading and sounds that failed both give false.
bool IsReady(const SoundObject& sound)
{
    return sound.openState.load() == FMOD_OPENSTATE_READY;
}
} // namespace

// Starts the loader and the stream thread; false if either could not be started, with neither left
// running. The flags are reset first, as an earlier stop leaves them set and the new threads would
// return at once.
bool StartSoundThreads(SystemObject& system)
{
    {
        std::unique_lock<std::mutex> lock = LockSounds(system);
        system.soundThreadsStop = false;
        // Taken inside the sounds lock, the same order RunStreamer uses when it stops. The reverse
        // order could deadlock.
        std::lock_guard<std::mutex> wake(system.streamWakeMutex);
        system.streamerIdle = false;
        system.streamerStopped = false;
    }
    try
    {
        system.loader = std::thread([&system] { RunLoader(system); });
        system.streamer = std::thread([&system] { RunStreamer(system); });
    }
    catch (const std::system_error&)
    {
        // The loader may already run when the second thread fails to start. The stop joins just
        // the threads that exist.
        StopSoundThreads(system);
        return false;
    }
    return true;
}

// Ends both threads and waits for them. Sounds still queued become failed but are not freed: they
// stay in system.sounds until released.
void StopSoundThreads(SystemObject& system)
{
    {
        std::unique_lock<std::mutex> lock = LockSounds(system);
        system.soundThreadsStop = true;
        for (size_t i = 0; i < system.openQueue.Size(); ++i)
        {
            system.openQueue[i]->openState.store(FMOD_OPENSTATE_ERROR);
            // Tells Sound::release that no loader will come for this sound, so it does not wait.
            system.openQueue[i]->loaderDone = true;
        }
        system.openQueue.Clear();
        // The loader may be waiting on a stalled file: let it give up.
        if (system.opening != nullptr)
            system.opening->abandon.store(true);
    }
    // Both threads may be asleep, each on its own condition, so each needs its own wake. The joins
    // come after the lock is let go, because the threads need it to see the stop.
    system.soundsChanged.notify_all();
    WakeStreamer(system);
    if (system.loader.joinable())
        system.loader.join();
    if (system.streamer.joinable())
        system.streamer.join();
}

// Frees everything the sound owns. The sound must already be off the system's lists and out of
// both threads' hands, as nothing is checked here. The decoder goes before the encoded bytes it
// may read from.
void DestroySound(SoundObject& sound)
{
    DestroyDecoder(sound.decoder);
    KitFree(sound.ring, FMOD_MEMORY_STREAM_DECODE);
    KitFree(sound.pcm, FMOD_MEMORY_SAMPLEDATA);
    // Bytes of a memory sound came from createSound's copy, the others from ReadAll, and the
    // memory type must match the allocation.
    KitFree(sound.encoded, (sound.mode & FMOD_OPENMEMORY) != 0 ? FMOD_MEMORY_NORMAL : FMOD_MEMORY_SAMPLEDATA);
    KitFree(sound.name, FMOD_MEMORY_NORMAL);
    KitDelete(&sound);
}

void SeekStream(SoundObject& sound, uint64_t frame)
{
    SystemObject& system = *sound.system;
    // Waits for the stream thread's current step; then the stream is ours until it is full again.
    // The mixer is shut out too (the caller holds the graph lock): the ring starts empty.
    std::unique_lock<std::mutex> streams = LockSounds(system);
    const bool found = sound.decoder->Seek(frame);
    // If the seek failed, the stream becomes empty and ended at once instead of going on from an
    // unknown position.
    sound.ringWritten.store(found ? 0 : kRingEndBit, std::memory_order_relaxed);
    sound.ringTaken.store(0, std::memory_order_relaxed);
    // The frame labels in the ring start again from the target.
    sound.ringNextFrame = frame;
    // Fills the ring before returning, so frames from the new position are ready when the caller
    // lets the mixer go on.
    PrefillStream(sound);
    // Whatever the prefill left free is the stream thread's.
    WakeStreamer(system);
}

// The flag is what counts, the notification only ends a sleep. A wake sent while the stream thread
// is busy stays due and makes it look once more.
void WakeStreamer(SystemObject& system)
{
    {
        std::lock_guard<std::mutex> lock(system.streamWakeMutex);
        system.streamWakeDue = true;
    }
    system.streamWake.notify_one();
}

// Frames decoded but not yet taken; 40000 written and 10000 taken give 30000. The ended flag may
// be true while frames are still left to play.
uint32_t StreamBufferedFrames(const SoundObject& sound, bool* ended)
{
    const uint64_t written = sound.ringWritten.load(std::memory_order_acquire);
    const uint64_t taken = sound.ringTaken.load(std::memory_order_acquire);
    const uint64_t frames = written & ~kRingEndBit;
    *ended = (written & kRingEndBit) != 0;
    // Read apart from each other, the two may straddle a restart: never report past the ring.
    return frames > taken ? static_cast<uint32_t>(std::min<uint64_t>(frames - taken, sound.ringFrames)) : 0;
}
} // namespace Internal

using namespace Internal;

// ---------------------------------------------------------------------------------------------
// System: sound creation

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound)
{
    SystemObject* system = Impl(this);
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    // The caller's pointer is already null here, so every later failure leaves it null.
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::CreateSound))
        return injected;
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A user sound (its data from PCM callbacks) needs no name but its length, format and reader.
    const bool user = (mode & FMOD_OPENUSER) != 0;
    if (user && (info == nullptr || info->length == 0 || info->pcmreadcallback == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    // Replaces the missing name so that the check below passes and the copy further down has
    // something to measure.
    if (user && name == nullptr)
        name = "";
    // A size other than this build's means the caller's record has another layout, so its other
    // fields cannot be read reliably.
    if (name == nullptr || (info != nullptr && info->cbsize != static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO))))
        return FMOD_ERR_INVALID_PARAM;
    const bool memory = (mode & FMOD_OPENMEMORY) != 0;
    if (memory && (info == nullptr || info->length == 0))
        return FMOD_ERR_INVALID_PARAM;

    SoundObject* object = KitNew<SoundObject>();
    if (object == nullptr)
        return FMOD_ERR_MEMORY;
    object->system = system;
    object->mode = mode;
    // With both flags set, streaming wins over the compressed sample.
    object->kind = (mode & FMOD_CREATESTREAM) != 0             ? SoundKind::Stream
                   : (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0 ? SoundKind::Compressed
                                                               : SoundKind::Sample;
    // The sound's own file callbacks count only as a full set; with one missing, the system's are
    // used.
    const bool userFiles = info != nullptr && info->useropen != nullptr && info->userclose != nullptr &&
                           info->userread != nullptr && info->userseek != nullptr;
    if (userFiles && !memory)
        object->userName = name; // the sound's own callbacks get the name as it was given
    else
    {
        // Memory sounds copy the caller's bytes into the name field, so the caller's buffer is not
        // needed after this call. OpenSound later moves the block to encoded.
        const size_t bytes = memory ? info->length : std::strlen(name) + 1;
        object->name = static_cast<char*>(KitAllocate(bytes, FMOD_MEMORY_NORMAL));
        if (object->name == nullptr)
        {
            KitDelete(object);
            return FMOD_ERR_MEMORY;
        }
        std::memcpy(object->name, name, bytes);
    }
    object->memoryLength = memory ? info->length : 0;
    // The sound keeps its own copy of the callbacks, so a later setFileSystem affects only sounds
    // made after it.
    object->files = system->fileOpen != nullptr
                        ? FileCallbacks{system->fileOpen, system->fileClose, system->fileRead, system->fileSeek}
                        : PlainFileCallbacks();
    if (info != nullptr)
    {
        if (userFiles)
            object->files = {info->useropen, info->userclose, info->userread, info->userseek};
        object->fileOffset = info->fileoffset;
        object->fileLength = info->length;
        object->userData.store(info->userdata);
        object->request.suggested = info->suggestedsoundtype;
        object->request.rawFormat = {info->format, info->numchannels, info->defaultfrequency};
    }
    // User PCM has no header to recognise, so it is opened as raw data in the format the caller
    // gave.
    object->request.raw = (mode & FMOD_OPENRAW) != 0 || user;
    if (user)
        object->user = {object, info->pcmreadcallback, info->pcmsetposcallback};
    // Samples and compressed samples always ask for the exact length; a stream does so only on
    // request.
    object->request.accurateLength = object->kind != SoundKind::Stream || (mode & FMOD_ACCURATETIME) != 0;
    object->request.trackerRate = system->mixRate;

    // Sounds may be made on any thread (a loading thread preloads them): the lists are shared.
    const bool blocking = (mode & FMOD_NONBLOCKING) == 0;
    if (blocking)
    {
        // Opens on the calling thread without any lock, as no other thread knows the sound yet.
        const FMOD_RESULT result = OpenSound(*object);
        if (result != FMOD_OK)
        {
            DestroySound(*object);
            return result;
        }
        if (object->kind == SoundKind::Stream)
            PrefillStream(*object);
        object->openState.store(FMOD_OPENSTATE_READY);
    }
    {
        std::unique_lock<std::mutex> lock = LockSounds(*system);
        KitArray<SoundObject*>& work = !blocking ? system->openQueue : system->streams;
        // A finished sample needs neither thread, so there is nothing to add and the step counts
        // as done.
        const bool queued = blocking && object->kind != SoundKind::Stream ? true : work.PushBack(object);
        // Both insertions and the undoing happen under one lock, so the loader cannot pick up a
        // sound that is about to be destroyed.
        if (!queued || !system->sounds.PushBack(object))
        {
            if (queued)
                work.Remove(object);
            DestroySound(*object);
            return FMOD_ERR_MEMORY;
        }
        // Stays false for a queued sound until the loader has finished with it.
        object->loaderDone = blocking;
    }
    system->soundsChanged.notify_all();
    if (blocking && object->kind == SoundKind::Stream)
        WakeStreamer(*system);
    *sound = object;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// Sound

FMOD_RESULT Sound::release()
{
    SoundObject* sound = Impl(this);
    SystemObject& system = *sound->system;
    // Its voices end first, with their callbacks.
    for (size_t i = 0; i < system.voices.Size(); ++i)
    {
        ChannelObject* voice = system.voices[i];
        // Voices play from the sound's memory, so they must stop before it is freed.
        if (voice->inUse && voice->sound == sound)
            voice->stop();
    }
    // Set before the lock is asked for: an open in progress sees it and can give up, and the
    // stream thread skips the sound.
    sound->abandon.store(true);
    {
        std::unique_lock<std::mutex> lock = LockSounds(system);
        // If the loader has not taken the sound yet, this keeps it from ever being opened and the
        // wait below ends at once.
        system.openQueue.Remove(sound);
        // The loader lets go of a sound it opens only when the open ends (abandoned waits end soon).
        system.soundsChanged.wait(lock, [&] { return sound->loaderDone || system.opening != sound; });
        // Comes after the wait, as the loader may add the sound to the streams at the end of its
        // open.
        system.streams.Remove(sound);
    }
    {
        std::unique_lock<std::mutex> lock = LockSounds(system);
        system.sounds.Remove(sound);
    }
    DestroySound(*sound);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Answers in every state, so callers can poll a sound that is still loading. Samples show 0 or 100
// percent, with nothing between.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, unsigned int* percentBuffered, bool* starving, bool* diskBusy)
{
    SoundObject* sound = Impl(this);
    const FMOD_OPENSTATE current = static_cast<FMOD_OPENSTATE>(sound->openState.load());
    if (state != nullptr)
        *state = current;
    // A stream reports how full its read-ahead is, and starves while it is empty.
    unsigned int percent = current == FMOD_OPENSTATE_READY ? 100 : 0;
    bool empty = false;
    if (current == FMOD_OPENSTATE_READY && sound->kind == SoundKind::Stream)
    {
        bool ended = false;
        const uint32_t buffered = StreamBufferedFrames(*sound, &ended);
        // 16384 buffered frames of 32768 give 50.
        percent = static_cast<unsigned int>(static_cast<uint64_t>(buffered) * 100 / sound->ringFrames);
        // An empty ring at the stream's end is the normal finish, not starving.
        empty = buffered == 0 && !ended;
    }
    if (percentBuffered != nullptr)
        *percentBuffered = percent;
    if (starving != nullptr)
        *starving = empty;
    if (diskBusy != nullptr)
        *diskBusy = current == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

// Sounds here have no sub-sounds, so the count is 0 in every state; the result still tells whether
// the sound is ready.
FMOD_RESULT Sound::getNumSubSounds(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = 0;
    return IsReady(*Impl(this)) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subSound)
{
    if (subSound != nullptr)
        *subSound = nullptr;
    return FMOD_ERR_INVALID_PARAM;
}

// Gives the length in any unit FromFrames knows. For an unknown unit the output is set to 0 and
// the call fails.
FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    SoundObject* sound = Impl(this);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!IsReady(*sound))
        return FMOD_ERR_NOTREADY;
    bool ok = false;
    *length = FromFrames(*sound, sound->length, unit, &ok);
    return ok ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    SoundObject* sound = Impl(this);
    if (!IsReady(*sound))
        return FMOD_ERR_NOTREADY;
    if (type != nullptr)
        *type = sound->type;
    if (format != nullptr)
        *format = sound->format;
    if (channels != nullptr)
        *channels = sound->channels;
    if (bits != nullptr)
        *bits = sound->bits;
    return FMOD_OK;
}

// The frequency is the sound's own rate; volume, pan and priority are the same fixed values for
// every sound.
FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SoundObject* sound = Impl(this);
    if (!IsReady(*sound))
        return FMOD_ERR_NOTREADY;
    if (frequency != nullptr)
        *frequency = sound->frequency;
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

// Both points are converted and checked before anything changes, so a refused call leaves the old
// loop. The end is the last frame played, and start equal to end is a valid loop of one frame.
FMOD_RESULT Sound::setLoopPoints(unsigned int start, FMOD_TIMEUNIT startUnit, unsigned int end, FMOD_TIMEUNIT endUnit)
{
    SoundObject* sound = Impl(this);
    if (!IsReady(*sound))
        return FMOD_ERR_NOTREADY;
    uint64_t first = 0, last = 0;
    if (!ToFrames(*sound, start, startUnit, &first) || !ToFrames(*sound, end, endUnit, &last))
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t final = sound->length - 1;
    // An end past the sound is pulled back, 60000 to 47999 for a sound of 48000 frames. A start
    // past it is refused by the next check.
    last = last > final ? final : last;
    if (first > last)
        return FMOD_ERR_INVALID_PARAM;
    // The mixer and the stream thread read the loop: change it where they look.
    std::lock_guard<std::recursive_mutex> graph(sound->system->graphMutex);
    std::lock_guard<std::mutex> ring(sound->ringMutex);
    sound->loopStart = static_cast<uint32_t>(first);
    sound->loopEnd = static_cast<uint32_t>(last);
    // Frames already in the ring were decoded under the old loop points; this records that they no
    // longer match.
    sound->ringStale = true;
    return FMOD_OK;
}

// Each end has its own unit and its own flag, so one bad unit fails the call without hiding the
// other value.
FMOD_RESULT Sound::getLoopPoints(unsigned int* start, FMOD_TIMEUNIT startUnit, unsigned int* end, FMOD_TIMEUNIT endUnit)
{
    SoundObject* sound = Impl(this);
    if (!IsReady(*sound))
        return FMOD_ERR_NOTREADY;
    bool ok = true, ok2 = true;
    if (start != nullptr)
        *start = FromFrames(*sound, sound->loopStart, startUnit, &ok);
    if (end != nullptr)
        *end = FromFrames(*sound, sound->loopEnd, endUnit, &ok2);
    return ok && ok2 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::setUserData(void* userData)
{
    Impl(this)->userData.store(userData);
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userData)
{
    if (userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userData = Impl(this)->userData.load();
    return FMOD_OK;
}
} // namespace FMOD
