// Voices: starting them, mixing them (linear resampling, gains, pan, DSP-clock delays), the 3D
// gains and virtual voices of each update, and the channel calls.
//
// In this file: system: voices; channel.
#include "Platform/FMOD/FMODStandIn.h"
#include "Platform/FMOD/Internal/KitObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FMOD
{
namespace Internal
{
namespace
{
// Mixes playing voices into blocks of samples and, on each update, decides which of them are real.
// playSound and playDSP take a free voice, link it into the master group and set its start state.
// MixVoices adds a group's voices to a buffer: MixVoice applies the clock delays, then reads
// samples in place, copies at equal rate or resamples what FetchChunk delivers. Settings live in
// ChannelObject, with those the ranking needs mirrored in the voice table. UpdateVoices walks that
// table for 3D gains and ranks, then finishes the voices marked ended. The graph mutex guards this
// shared state, and UpdateVoices releases it before calling the host.
enum class Fetch
{
    // Data was delivered: a chunk is ready, or a frame has been copied out.
    Frame,
    // Nothing is left to fetch. Frames the voice already holds are still played before it is
    // marked ended.
    End,
    Starving, // a stream whose ring is empty: silence, no progress
};

// Both loop flags count alike: such a voice goes from its loop end back to loopStart and plays on
// forwards. With neither flag the loop points are ignored and the voice ends at the sound's
// length.
bool Loops(const ChannelObject& voice)
{
    return (voice.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
}

// Channels of what the voice plays: its sound's, or the mix format's for a played unit.
int VoiceChannels(const ChannelObject& voice)
{
    // StartVoice clears both `unit` and `sound`, and its caller then sets one of them. The unit is
    // tested first because a unit voice has no sound to ask.
    return voice.unit != nullptr ? voice.system->mixChannels : voice.sound->channels;
}

// Gives the frames of its stream chunk the voice has played back to the ring's writer (they are
// read before they are written over: release), and wakes the stream thread once half the ring is
// free. Mixer thread, graph lock held.
void GiveBackPlayed(ChannelObject& voice)
{
    // chunkIndex counts the frames read from the present chunk and chunkGivenBack those already
    // reported, so a second call with no mixing in between finds 0 and gives nothing back twice.
    const uint32_t played = voice.chunkIndex - voice.chunkGivenBack;
    if (played == 0)
        return;
    voice.chunkGivenBack = voice.chunkIndex;
    SoundObject& sound = *voice.sound;
    // ringWritten carries the end flag in the same word as the frame count, so the flag is masked
    // off before any arithmetic on the count.
    const uint64_t frames = sound.ringWritten.load(std::memory_order_acquire) & ~kRingEndBit;
    const uint64_t taken = sound.ringTaken.load(std::memory_order_relaxed);
    sound.ringTaken.store(taken + played, std::memory_order_release);
    const uint64_t half = sound.ringFrames / 2;
    // Wakes on the crossing alone. With a ring of 8192 frames, going from 4100 buffered to 3844
    // passes the half of 4096 and wakes the thread; the next block starts at 3844 and does not
    // wake it again.
    if (frames - taken >= half && frames - taken - played < half)
        WakeStreamer(*sound.system);
}

// Refills the voice's chunk from its sound, or with the next block of its played unit.
Fetch FetchChunk(ChannelObject& voice)
{
    if (voice.unit != nullptr)
    {
        // A unit's chunk is one whole mixer block, and readFrame merely numbers the frames. This
        // branch has no end to report, so a unit voice plays until a call or a delay ends it.
        SystemObject& system = *voice.system;
        voice.chunkData = PullPlayedUnit(system, *voice.unit);
        voice.chunkFirstFrame = voice.readFrame;
        voice.readFrame += system.blockLength;
        voice.chunkCount = system.blockLength;
        voice.chunkIndex = 0;
        voice.chunkIndexed = false;
        return Fetch::Frame;
    }
    SoundObject& sound = *voice.sound;
    const size_t channels = static_cast<size_t>(sound.channels);
    if (sound.kind == SoundKind::Stream)
    {
        // Must come before the chunk fields are set anew below: the frames still to report are
        // counted from chunkIndex, and the available count relies on the ringTaken that this call
        // advances.
        GiveBackPlayed(voice);
        // The ring's one reader: the frames up to `written` are complete (acquire).
        const uint64_t written = sound.ringWritten.load(std::memory_order_acquire);
        const uint64_t taken = sound.ringTaken.load(std::memory_order_relaxed);
        const uint64_t available = (written & ~kRingEndBit) - taken;
        // An empty ring has two meanings. With the end flag set, everything has been played;
        // without it the writer is merely behind and the voice waits in silence. Flag and count
        // come from one load, so the end is not taken for reached while frames counted in that
        // load remain.
        if (available == 0)
            return (written & kRingEndBit) != 0 ? Fetch::End : Fetch::Starving;
        // Read in place, up to the ring's end at most (the next chunk starts at its start).
        const uint32_t slot = static_cast<uint32_t>(taken) & (sound.ringFrames - 1);
        // Masking with ringFrames - 1 needs a ring size that is a power of two. With 8 slots and
        // 13 frames taken the slot is 5, so at most 3 frames follow without a break; the next
        // chunk starts at slot 0.
        const uint32_t count = static_cast<uint32_t>(
            std::min<uint64_t>(std::min<uint64_t>(available, kVoiceChunkFrames), sound.ringFrames - slot));
        voice.chunkData = sound.ring + static_cast<size_t>(slot) * channels;
        // Behind the ring's samples lies one 32-bit source frame number per slot. A voice reports
        // its position from these, because a count of frames taken from the ring does not tell
        // where in a looping sound a frame came from.
        voice.chunkIndices =
            reinterpret_cast<const uint32_t*>(sound.ring + static_cast<size_t>(sound.ringFrames) * channels) + slot;
        voice.chunkGivenBack = 0;
        voice.chunkCount = count;
        voice.chunkIndex = 0;
        voice.chunkIndexed = true;
        return Fetch::Frame;
    }
    const bool loop = Loops(voice);
    // loopEnd is itself played, so the limit is one past it, cut to the length: loopEnd 99 in a
    // sound of 80 frames gives 80. Widening before the addition keeps the greatest 32-bit loopEnd
    // from wrapping to 0.
    const uint64_t limit =
        loop ? std::min<uint64_t>(static_cast<uint64_t>(sound.loopEnd) + 1, sound.length) : sound.length;
    // The second attempt is for a decoder that runs dry: the position is then put at the limit,
    // and a looping voice tries once more from loopStart. If that gives nothing either, the voice
    // ends instead of spinning here with the lock held.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (voice.readFrame >= limit)
        {
            // A loop that starts at or after the limit holds no frames, so it counts as the end.
            if (!loop || sound.loopStart >= limit)
                return Fetch::End;
            voice.readFrame = sound.loopStart;
            // The decoder keeps a position of its own, which has to follow readFrame on every
            // jump. A Sample voice has no decoder and needs the new readFrame alone.
            if (voice.decoder != nullptr && !voice.decoder->Seek(voice.readFrame))
                return Fetch::End;
        }
        // A chunk stops at the limit, so the jump back to loopStart falls between two chunks and
        // the frames inside one chunk are consecutive.
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kVoiceChunkFrames, limit - voice.readFrame));
        uint32_t got = want;
        if (sound.kind == SoundKind::Sample)
            voice.chunkData = sound.pcm + voice.readFrame * channels;
        else
        {
            // The decoder may deliver fewer frames than asked for. What follows counts `got`, not
            // `want`, so a short read merely makes a shorter chunk.
            got = voice.decoder->Read(voice.chunk, want);
            voice.chunkData = voice.chunk;
        }
        if (got == 0)
        {
            // The data ended before the length promised: treat it as the end.
            voice.readFrame = limit;
            continue;
        }
        // Taken before readFrame moves on: NextFrame and PlayFrame number the chunk's frames from
        // here, while readFrame then names the first frame of the chunk after it.
        voice.chunkFirstFrame = voice.readFrame;
        voice.readFrame += got;
        voice.chunkCount = got;
        voice.chunkIndex = 0;
        voice.chunkIndexed = false;
        return Fetch::Frame;
    }
    return Fetch::End;
}

// Copies out the next source frame and its number in the sound, fetching a chunk when the present
// one is used up. On End or Starving neither output is written, so the frame the caller still
// holds there stays as it was.
Fetch NextFrame(ChannelObject& voice, float* frame, uint64_t* index)
{
    if (voice.chunkIndex == voice.chunkCount)
    {
        const Fetch fetched = FetchChunk(voice);
        if (fetched != Fetch::Frame)
            return fetched;
    }
    const size_t channels = static_cast<size_t>(VoiceChannels(voice));
    const float* source = voice.chunkData + voice.chunkIndex * channels;
    // A copy, not a pointer: the frame is needed as an interpolation partner after the chunk it
    // came from has been replaced by the next fetch.
    for (size_t c = 0; c < channels; ++c)
        frame[c] = source[c];
    *index = voice.chunkIndexed ? voice.chunkIndices[voice.chunkIndex] : voice.chunkFirstFrame + voice.chunkIndex;
    ++voice.chunkIndex;
    return Fetch::Frame;
}

// A pause anywhere up the chain holds the voice, so a group's pause need not be copied to its
// children. MixVoice returns before fetching anything, and the position stands still.
bool GroupPaused(const GroupObject* group)
{
    for (; group != nullptr; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

// Gains from each source channel to each output channel: plain balance panning (centre keeps
// full level on both sides).
void ComputeGains(const ChannelObject& voice, int sourceChannels, int outChannels,
                  float gains[kMaxSoundChannels][kMaxSoundChannels])
{
    const bool positional = (voice.mode & FMOD_3D) != 0;
    float level = voice.mute ? 0.0f : voice.volume;
    float pan = voice.pan;
    if (positional)
    {
        // The pan level also blends the distance gain: 0 plays the voice as 2D.
        const VoiceTable::Block& slot = *voice.block;
        const size_t lane = voice.lane;
        // With a pan level of 0.25 and a distance gain of 0.2 the factor is 1 - 0.25 + 0.05 = 0.8.
        // At level 1 the distance gain applies in full.
        level *= 1.0f - voice.panLevel + voice.panLevel * slot.gain3D[lane];
        pan = (1.0f - voice.panLevel) * voice.pan + voice.panLevel * slot.pan3D[lane];
    }
    // The nearer side stays at full level and the other is lowered: pan 0.5 gives left 0.5 and
    // right 1, pan -1 gives left 1 and right 0. The min keeps the nearer side from rising above
    // `level`.
    const float left = level * std::min(1.0f, 1.0f - pan);
    const float right = level * std::min(1.0f, 1.0f + pan);
    for (int c = 0; c < sourceChannels; ++c)
        for (int o = 0; o < outChannels; ++o)
            gains[c][o] = 0.0f;
    if (outChannels == 1)
    {
        // Into mono the source channels are averaged, so a stereo sound enters with half of each
        // side. Pan has no effect here.
        for (int c = 0; c < sourceChannels; ++c)
            gains[c][0] = level / static_cast<float>(sourceChannels);
        return;
    }
    if (sourceChannels == 1)
    {
        gains[0][0] = left;
        gains[0][1] = right;
        return;
    }
    for (int c = 0; c < sourceChannels; ++c)
    {
        // Channels beyond the output's are folded back: into stereo, source channels 0 and 2 go
        // left and 1 and 3 go right. On wider outputs the channels after the first two take the
        // plain level, without pan.
        const int o = c % outChannels;
        gains[c][o] += o == 0 ? left : o == 1 ? right : level;
    }
}

// Adds one output frame of a source frame pair: the plain pair for mono into stereo, else the
// gain matrix.
inline void AddFrame(float* out, const float* a, const float* b, float t, int sourceChannels, int outChannels,
                     const float (&gains)[kMaxSoundChannels][kMaxSoundChannels])
{
    if (sourceChannels == 1 && outChannels == 2)
    {
        // A null `b` means there is no neighbour to blend with, as at the end of a sound or at
        // equal rates. The frame is then taken as it is and `t` is not looked at.
        const float s = b != nullptr ? a[0] + (b[0] - a[0]) * t : a[0];
        out[0] += s * gains[0][0];
        out[1] += s * gains[0][1];
        return;
    }
    for (int c = 0; c < sourceChannels; ++c)
    {
        const float s = b != nullptr ? a[c] + (b[c] - a[c]) * t : a[c];
        for (int o = 0; o < outChannels; ++o)
            out[o] += s * gains[c][o];
    }
}

// A decoded sample is read in place: `readFrame` is the frame under the play position, the
// fraction is kept in 32.32 fixed point while mixing. Runs of frames whose neighbour lies inside
// the sound go through a tight loop; the frames at the loop or end go one by one.
void MixSampleVoice(ChannelObject& voice, float* out, uint32_t frames, int outChannels,
                    const float (&gains)[kMaxSoundChannels][kMaxSoundChannels], bool silent, double step)
{
    const SoundObject& sound = *voice.sound;
    const int channels = sound.channels;
    const bool loop = Loops(voice);
    const uint64_t limit =
        loop ? std::min<uint64_t>(static_cast<uint64_t>(sound.loopEnd) + 1, sound.length) : sound.length;
    const uint64_t loopStart = sound.loopStart;
    // False for an empty loop as well, which keeps `limit - loopStart` above 0 for the modulo in
    // the wrap further down.
    const bool canLoop = loop && loopStart < limit;
    constexpr double kOne = 4294967296.0;
    // The cap of 65536 source frames per output frame keeps the step within 2^48 in 32.32 fixed
    // point, leaving room above it for the additions.
    const uint64_t stepFixed = static_cast<uint64_t>(std::min(step, 65536.0) * kOne);
    uint64_t i = voice.readFrame;
    uint64_t fraction = static_cast<uint64_t>(voice.fraction * kOne) & 0xFFFFFFFFull;
    // A block can begin past the limit, for instance after setPosition went beyond loopEnd in a
    // looping sound. A voice that can loop starts again at loopStart; any other ends without
    // output.
    if (i >= limit)
    {
        if (!canLoop)
        {
            voice.ended = true;
            return;
        }
        i = loopStart;
    }
    const bool monoToStereo = channels == 1 && outChannels == 2;
    const float left = gains[0][0], right = outChannels > 1 ? gains[0][1] : 0.0f;
    const float* pcm = sound.pcm;
    uint32_t f = 0;
    while (f < frames)
    {
        // Frames whose position stays below limit - 1 (so frame i + 1 exists) need no checks.
        uint32_t run = 0;
        // With limit 100, i 97, a fraction of one half and a step of 1, the room up to frame 99 is
        // 1.5, giving 2 steps: 97.5 and 98.5. The next start, 99.5, has no neighbour inside and is
        // left to the single-frame branch. A step of 0 must stay out of the division; such a voice
        // holds its place for the rest of the block.
        if (i + 1 < limit && stepFixed > 0)
        {
            const uint64_t room = ((limit - 1 - i) << 32) - fraction; // fixed-point distance to limit - 1
            const uint64_t steps = (room - 1) / stepFixed + 1;        // frames starting before limit - 1
            run = static_cast<uint32_t>(std::min<uint64_t>(steps, frames - f));
        }
        else if (i + 1 < limit)
            run = frames - f;
        if (run > 0)
        {
            // Counted from frame i: the upper 32 bits are whole frames passed and the lower 32 the
            // fraction between two frames.
            uint64_t position = fraction;
            if (!silent && monoToStereo)
            {
                const float* base = pcm + i;
                float* o = out + static_cast<size_t>(f) * 2;
                for (uint32_t k = 0; k < run; ++k)
                {
                    const uint64_t at = position >> 32;
                    const float t = static_cast<float>(static_cast<uint32_t>(position)) * (1.0f / 4294967296.0f);
                    const float a = base[at];
                    const float s = a + (base[at + 1] - a) * t;
                    o[2 * k] += s * left;
                    o[2 * k + 1] += s * right;
                    position += stepFixed;
                }
            }
            else if (!silent)
                for (uint32_t k = 0; k < run; ++k)
                {
                    const uint64_t at = i + (position >> 32);
                    const float t = static_cast<float>(static_cast<uint32_t>(position)) * (1.0f / 4294967296.0f);
                    AddFrame(out + static_cast<size_t>(f + k) * outChannels, pcm + at * channels,
                             pcm + (at + 1) * channels, t, channels, outChannels, gains);
                    position += stepFixed;
                }
            else
                position += stepFixed * run;
            // A silent voice arrives here with its position advanced just as far as an audible
            // one. A virtual voice that turns real therefore goes on where it would have been.
            i += position >> 32;
            fraction = position & 0xFFFFFFFFull;
            f += run;
        }
        else
        {
            // The last frame before the loop or the end.
            const float* b = canLoop ? pcm + loopStart * channels : nullptr;
            if (!silent)
                AddFrame(out + static_cast<size_t>(f) * outChannels, pcm + i * channels, b,
                         static_cast<float>(static_cast<uint32_t>(fraction)) * (1.0f / 4294967296.0f), channels,
                         outChannels, gains);
            // The same fixed-point step as in the run, for one frame. Whole frames move into i,
            // which may now be at or past the limit.
            fraction += stepFixed;
            i += fraction >> 32;
            fraction &= 0xFFFFFFFFull;
            ++f;
        }
        if (i >= limit)
        {
            if (!canLoop)
            {
                voice.ended = true;
                break;
            }
            // The overshoot is kept, so the loop stays in time. With loopStart 10, limit 14 and i
            // at 19, the overshoot 5 modulo the loop's 4 frames gives 11. The modulo covers steps
            // longer than the loop itself.
            i = loopStart + (i - limit) % (limit - loopStart);
        }
    }
    // Both parts are stored for the next block. A 32-bit fraction fits a double exactly, so no
    // drift builds up from block to block.
    voice.readFrame = i;
    voice.fraction = static_cast<double>(fraction) / kOne;
}

// Four floats the compiler keeps in one vector register.
typedef float Float4 __attribute__((vector_size(16)));

// At equal rates the output is the source frame by frame: the held frames first, then runs straight
// from the chunk. Answers where it stopped (before `stop` only when the stream starves or ends).
uint32_t MixEqualRate(ChannelObject& voice, float* mix, uint32_t f, uint32_t stop, int outChannels,
                      const float (&gains)[kMaxSoundChannels][kMaxSoundChannels], bool silent)
{
    const int channels = VoiceChannels(voice);
    // `current`, and perhaps `next`, were fetched by the general loop of MixVoice while the rates
    // still differed. They come before the chunk's unread frames in the source and have to be
    // played first, or frames would be lost when the rate changes.
    if (voice.primed && f < stop)
    {
        if (!silent)
            AddFrame(mix + static_cast<size_t>(f) * outChannels, voice.current, nullptr, 0.0f, channels, outChannels,
                     gains);
        ++f;
        if (!voice.nextValid)
        {
            // No following frame exists and the source has ended, so the frame just added was the
            // last one.
            if (voice.exhausted)
            {
                voice.ended = true;
                return stop;
            }
            // With nothing held any more, the run below reads straight from the chunk, whose next
            // unread frame is the one after `current`.
            voice.primed = false;
        }
        else if (f < stop)
        {
            if (!silent)
                AddFrame(mix + static_cast<size_t>(f) * outChannels, voice.next, nullptr, 0.0f, channels, outChannels,
                         gains);
            ++f;
            voice.primed = false;
            voice.nextValid = false;
        }
        else
        {
            // The block was full after `current`. The waiting frame moves up and the voice stays
            // primed, so the next block begins with it.
            std::memcpy(voice.current, voice.next, sizeof voice.current);
            voice.currentFrame = voice.nextFrame;
            voice.nextValid = false;
            return stop;
        }
    }
    // Still primed here means there was no room for even one frame, since the branch above either
    // clears `primed` or returns.
    if (voice.primed)
        return f;
    while (f < stop)
    {
        if (voice.chunkIndex == voice.chunkCount)
        {
            const Fetch fetched = FetchChunk(voice);
            // End and Starving both return `stop`, so the general loop of MixVoice does not run
            // for this block, and the rest of the buffer keeps what other voices put there. A
            // starving voice is not marked and fetches again next block.
            if (fetched == Fetch::End)
                voice.ended = true;
            if (fetched != Fetch::Frame)
                return stop;
        }
        const uint32_t run = std::min(stop - f, voice.chunkCount - voice.chunkIndex);
        const float* source = voice.chunkData + static_cast<size_t>(voice.chunkIndex) * channels;
        float* out = mix + static_cast<size_t>(f) * outChannels;
        // Nothing is added for a virtual voice, but chunkIndex and f still advance below, so it
        // consumes its source at the normal pace.
        if (silent)
        {
        }
        else if (channels == 2 && outChannels == 2)
        {
            // Two frames a step in one vector (the same multiply and add per sample as one by one).
            const float ll = gains[0][0], rr = gains[1][1];
            // For stereo into stereo ComputeGains leaves the two crossing gains at 0, so these two
            // are the whole matrix. The memcpy loads and stores put no alignment demand on the
            // buffers.
            const Float4 both = {ll, rr, ll, rr};
            const uint32_t floats = 2 * run;
            uint32_t k = 0;
            for (; k + 4 <= floats; k += 4)
            {
                Float4 in, sum;
                std::memcpy(&in, source + k, sizeof in);
                std::memcpy(&sum, out + k, sizeof sum);
                sum += in * both;
                std::memcpy(out + k, &sum, sizeof sum);
            }
            // `floats` is even, so at most one frame is left over after the steps of two frames.
            for (; k < floats; k += 2)
            {
                out[k] += source[k] * ll;
                out[k + 1] += source[k + 1] * rr;
            }
        }
        else
            for (uint32_t k = 0; k < run; ++k)
                AddFrame(out + static_cast<size_t>(k) * outChannels, source + static_cast<size_t>(k) * channels,
                         nullptr, 0.0f, channels, outChannels, gains);
        voice.chunkIndex += run;
        f += run;
    }
    return stop;
}

// The source frame the voice plays next.
uint64_t PlayFrame(const ChannelObject& voice)
{
    if (voice.unit != nullptr)
        return 0;
    // A primed voice is sounding `current`, while its chunk and readFrame are already further on
    // in the source.
    if (voice.primed)
        return voice.currentFrame;
    // For streams and decoded sounds readFrame does not name the frame to be played while a chunk
    // is part read, so the first unread frame of the chunk is reported. A Sample voice keeps its
    // play position in readFrame itself.
    if (voice.sound->kind != SoundKind::Sample && voice.chunkIndex < voice.chunkCount)
        return voice.chunkIndexed ? voice.chunkIndices[voice.chunkIndex] : voice.chunkFirstFrame + voice.chunkIndex;
    return voice.readFrame;
}

// Adds one voice's share of the block to `mix`, on top of what is there. The delays are first
// turned into a window from `first` to `stop`, the window is rendered, and then the end or pause
// is applied. An ended voice is only flagged here; UpdateVoices runs its callback and frees it.
void MixVoice(SystemObject& system, ChannelObject& voice, float* mix)
{
    if (voice.ended || voice.paused || GroupPaused(voice.group))
        return;
    const uint64_t blockStart = system.blockStartClock;
    const uint32_t frames = system.blockLength;
    uint32_t first = 0;
    const uint64_t startAt = voice.delays[FMOD_DELAYTYPE_DSPCLOCK_START];
    // With a block starting at clock 1000 and 256 frames long, a start at 1100 gives first = 100,
    // and a start at 1256 or later skips the block. A start time already passed, or 0, plays from
    // the first frame.
    if (startAt > blockStart)
    {
        if (startAt >= blockStart + frames)
            return;
        first = static_cast<uint32_t>(startAt - blockStart);
    }
    uint32_t stop = frames;
    bool endsHere = false, pausesHere = false;
    const uint64_t endAt = voice.delays[FMOD_DELAYTYPE_DSPCLOCK_END];
    // 0 stands for no end time. A time before this block gives stop = 0, so a voice that was
    // paused across its end time ends without sounding again.
    if (endAt != 0 && endAt < blockStart + frames)
    {
        stop = endAt > blockStart ? static_cast<uint32_t>(endAt - blockStart) : 0;
        endsHere = true;
    }
    const uint64_t pauseAt = voice.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
    if (pauseAt != 0 && pauseAt < blockStart + frames)
    {
        const uint32_t at = pauseAt > blockStart ? static_cast<uint32_t>(pauseAt - blockStart) : 0;
        // When the pause comes before the end, or on the same frame, the pause wins. The end delay
        // stays set and is looked at again once the voice is resumed.
        if (at <= stop)
        {
            stop = at;
            pausesHere = true;
            endsHere = false;
        }
    }

    const int outChannels = system.mixChannels;
    float gains[kMaxSoundChannels][kMaxSoundChannels];
    // A played unit gives blocks of the mix format at the voice's frequency: it is resampled like a
    // stream, and pulled only for the frames the voice plays.
    SoundObject* sound = voice.sound;
    const int sourceChannels = VoiceChannels(voice);
    ComputeGains(voice, sourceChannels, outChannels, gains);
    // A virtual voice runs through the same code with its output left out. Its position, loops and
    // end thus keep the timing of a real one.
    const bool silent = voice.block->isVirtual[voice.lane] != 0;
    // Source frames per output frame: 44100 Hz in a 48000 Hz mix gives 0.91875. The frequency is
    // read once, so a setFrequency from another thread takes effect at a block boundary and not
    // inside one.
    const double step =
        std::max(0.0f, voice.frequency.load(std::memory_order_relaxed)) / static_cast<double>(system.mixRate);

    uint32_t start = first;
    if (sound != nullptr && sound->kind == SoundKind::Sample)
    {
        MixSampleVoice(voice, mix + static_cast<size_t>(first) * outChannels, stop - first, outChannels, gains, silent,
                       step);
        // A Sample voice is finished for this block; this keeps the general loop below from
        // running.
        start = stop;
    }
    else if (step == 1.0 && voice.fraction == 0.0)
        start = MixEqualRate(voice, mix, first, stop, outChannels, gains, silent);
    // General resampling for streams, decoded sounds and units: the output lies between `current`
    // and `next` at `fraction`. When MixEqualRate did the block, `start` is already at `stop` and
    // nothing runs here.
    for (uint32_t f = start; f < stop; ++f)
    {
        if (!voice.primed)
        {
            const Fetch fetched = NextFrame(voice, voice.current, &voice.currentFrame);
            if (fetched == Fetch::Starving)
                break;
            if (fetched == Fetch::End)
            {
                voice.ended = true;
                break;
            }
            // A fresh start: the first frame is in hand, and any partner or end noted earlier no
            // longer applies.
            voice.primed = true;
            voice.nextValid = false;
            voice.exhausted = false;
            voice.fraction = 0.0;
        }
        if (!voice.nextValid && !voice.exhausted)
        {
            const Fetch fetched = NextFrame(voice, voice.next, &voice.nextFrame);
            if (fetched == Fetch::Starving)
                break;
            // The end is remembered so that it is not fetched for again. `current` is then held
            // without a partner until the fraction passes it, and only then does the voice end.
            voice.exhausted = fetched == Fetch::End;
            voice.nextValid = fetched == Fetch::Frame;
        }
        if (!silent)
            AddFrame(mix + static_cast<size_t>(f) * outChannels, voice.current, voice.nextValid ? voice.next : nullptr,
                     static_cast<float>(voice.fraction), sourceChannels, outChannels, gains);
        voice.fraction += step;
        bool starving = false;
        // Moves on by whole source frames. With a step of 2.5 a fraction of 0 becomes 2.5, two
        // frames are passed and 0.5 remains. Steps above 1 can need several fetches for one output
        // frame.
        while (voice.fraction >= 1.0)
        {
            if (!voice.nextValid)
            {
                if (voice.exhausted)
                {
                    voice.ended = true;
                    break;
                }
                const Fetch fetched = NextFrame(voice, voice.next, &voice.nextFrame);
                if (fetched == Fetch::Starving)
                {
                    // The break leaves the inner loop alone, so the flag is needed to leave the
                    // outer one too. `current` stays in place for the next block, and the rest of
                    // this block gets nothing from the voice.
                    starving = true;
                    break;
                }
                if (fetched == Fetch::End)
                {
                    voice.ended = true;
                    break;
                }
                voice.nextValid = true;
            }
            // `next` becomes `current` together with its frame number, which PlayFrame reports as
            // the position.
            std::memcpy(voice.current, voice.next, sizeof voice.current);
            voice.currentFrame = voice.nextFrame;
            voice.nextValid = false;
            voice.fraction -= 1.0;
        }
        if (voice.ended || starving)
            break;
    }
    if (endsHere && !voice.ended)
        voice.ended = true;
    if (pausesHere && !voice.ended)
    {
        // The delay is cleared because the clock will be past it when the host resumes the voice;
        // left in place it would pause the voice again at once.
        voice.paused = true;
        voice.delays[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
    }
    if (voice.ended)
    {
        // WalkVoices finds ended voices by this bit, not by `ended`, so both have to be set. The
        // stream is let go at the same time and no longer points at a voice that has stopped
        // reading it.
        voice.block->state[voice.lane] |= VoiceTable::kEnded;
        if (sound != nullptr && sound->streamVoice == &voice)
            sound->streamVoice = nullptr;
    }
}

// Drops what the voice has fetched, so the next block starts at `readFrame`.
void Restart(ChannelObject& voice)
{
    // readFrame and the decoder are not touched: a caller that moves the voice sets those itself.
    voice.primed = false;
    voice.nextValid = false;
    voice.exhausted = false;
    // Equal count and index make the next read fetch a chunk. With chunkGivenBack at 0 too,
    // GiveBackPlayed reports nothing of the dropped chunk, whose frames must not count against a
    // ring filled anew.
    voice.chunkCount = 0;
    voice.chunkIndex = 0;
    voice.chunkGivenBack = 0;
    voice.fraction = 0.0;
}

float Length(const FMOD_VECTOR& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The inverse law of the kit when the host gives no roll-off callback.
float DefaultRolloff(float rolloffScale, float minDistance, float maxDistance, float distance)
{
    minDistance = minDistance > 0.0f ? minDistance : 0.0f;
    // Beyond maxDistance the gain stays at its value there instead of falling further.
    const float clamped = std::min(distance, maxDistance);
    // With a minimum distance of 0 the division below has nothing to work from: the gain is 1 at
    // distance 0 and 0 everywhere else.
    if (clamped <= minDistance || minDistance <= 0.0f)
        return clamped <= minDistance ? 1.0f : 0.0f;
    // With minimum 1 and scale 1, a distance of 4 gives 1 / (1 + 3) = 0.25. A larger scale makes
    // the fall steeper.
    return minDistance / (minDistance + rolloffScale * (clamped - minDistance));
}

// A voice is in use from StartVoice until FreeVoice, but it may have ended before that and be
// waiting for its end callback.
bool Audible(const ChannelObject& voice)
{
    return voice.inUse && !voice.ended;
}

// How loud a voice is, with the groups' levels of this version (each group's chain is walked once).
float GroupLevelOf(GroupObject& group, uint64_t mark);
inline float GroupLevel(GroupObject* group, uint64_t mark)
{
    if (group == nullptr)
        return 1.0f;
    // `mark` is the system's groupLevelsVersion. A level worked out under the same version is
    // taken as it stands, so a change to a group's volume, mute or parent shows here only under a
    // new version.
    return group->updateLevelMark == mark ? group->updateLevel : GroupLevelOf(*group, mark);
}

float GroupLevelOf(GroupObject& group, uint64_t mark)
{
    // The parents are resolved first through GroupLevel, and their results stay cached for the
    // other groups under them. A group at 0.8 under a parent at 0.5 gets 0.4, and a muted ancestor
    // makes everything below it 0.
    group.updateLevel = (group.mute ? 0.0f : group.volume) * GroupLevel(group.parent, mark);
    group.updateLevelMark = mark;
    return group.updateLevel;
}

// The voice table's group level of a voice whose group changed (graph lock).
void SetSlotGroupLevel(ChannelObject& voice)
{
    // RefreshGroupLevels runs only when the version changes, so a voice that joins a group in
    // between needs its own level written here.
    SystemObject& system = *voice.system;
    voice.block->groupLevel[voice.lane] = GroupLevel(voice.group, system.groupLevelsVersion);
}

// ComputeGains mixes from the voice's own volume and mute; this copy feeds the ranking. Whatever
// changes one of the two has to call this, or the voice is ranked by its old loudness.
void SetSlotLevel(ChannelObject& voice)
{
    voice.block->level[voice.lane] = voice.mute ? 0.0f : voice.volume;
}

// The pointer is copied under the lock and called after the inner scope has released it. The
// host's callback can then use the channel calls, and a slow one does not hold up the mixer,
// provided the caller does not hold the lock itself.
void DeliverCallback(ChannelObject& voice, FMOD_CHANNEL_CALLBACKTYPE type, void* data)
{
    FMOD_CHANNEL_CALLBACK callback;
    {
        std::lock_guard<std::recursive_mutex> lock(voice.system->graphMutex);
        callback = voice.callback;
    }
    if (callback != nullptr)
        callback(&voice, type, data, nullptr);
}

// Runs the end callback of an ended voice and frees it (main thread, without the graph lock).
void FinishVoice(ChannelObject& voice)
{
    // The callback comes first: the voice is still in use at that point, so the host can ask the
    // channel about its user data or sound. After FreeVoice those calls answer with an invalid
    // handle.
    DeliverCallback(voice, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr);
    std::lock_guard<std::recursive_mutex> lock(voice.system->graphMutex);
    FreeVoice(voice);
}

// The blocks for `count` voices and the update's lists, in one allocation.
bool AllocateVoiceTable(VoiceTable& table, size_t count)
{
    // System::init takes at most 4095 voices: every slot fits under a rank key's audibility.
    static_assert(VoiceTable::kSlotMask >= 4094);
    // The slot number occupies the low bits of a rank key, so a slot above kSlotMask would spill
    // into the audibility's bits.
    if (count > VoiceTable::kSlotMask + 1)
        return false;
    // Rounded up to whole blocks of four lanes: 5 voices take 2 blocks, which is 8 slots. The
    // walks can then read four lanes at a time without a check at the end.
    const size_t blocks = (count + 3) / 4, slots = blocks * 4;
    const size_t bytes = blocks * sizeof(VoiceTable::Block) + slots * (sizeof(uint64_t) + sizeof(uint32_t));
    char* memory = static_cast<char*>(KitAllocate(bytes, FMOD_MEMORY_NORMAL));
    if (memory == nullptr)
        return false;
    // A state of 0 marks a free slot, so the spare lanes of the last block are skipped by the
    // walks for good.
    std::memset(memory, 0, bytes);
    table.blocks = reinterpret_cast<VoiceTable::Block*>(memory);
    // The block holds the voice blocks, then 8-byte ranks, then 4-byte slot numbers; in this order
    // no padding is needed between the two lists. `memory` is the one pointer to free.
    table.ranks = reinterpret_cast<uint64_t*>(memory + blocks * sizeof(VoiceTable::Block));
    table.changed = reinterpret_cast<uint32_t*>(table.ranks + slots);
    table.memory = memory;
    table.size = slots;
    table.groupLevelsVersion = 0;
    return true;
}

// The sort key without its audibility: priority on top, slot at the bottom, zeros between for
// WalkVoices to fill. Smaller keys rank first, so a lower priority number wins, then the louder
// voice, then the lower slot. The slot also makes every key unique.
void SetSlotPriority(ChannelObject& voice, int priority)
{
    voice.block->keyBase[voice.lane] = static_cast<uint64_t>(priority) << VoiceTable::kPriorityShift | voice.slot;
}

// A slot taken for a new voice: every field at its start value (graph lock).
void ResetVoiceSlot(ChannelObject& voice)
{
    // Reads the voice's mode, volume, mute and group, so StartVoice sets those before calling it.
    VoiceTable::Block& slot = *voice.block;
    const size_t lane = voice.lane;
    slot.state[lane] = VoiceTable::kInUse | ((voice.mode & FMOD_3D) != 0 ? VoiceTable::kPositional : 0);
    // A new voice begins as real and is ranked by the next update.
    slot.isVirtual[lane] = 0;
    slot.x[lane] = slot.y[lane] = slot.z[lane] = 0.0f;
    SetSlotLevel(voice);
    SetSlotGroupLevel(voice);
    SetSlotPriority(voice, 128);
    slot.minDistance[lane] = 1.0f;
    slot.maxDistance[lane] = 10000.0f;
    slot.spread[lane] = 0.0f;
    slot.spreadScale[lane] = 1.0f;
    // NaN equals no distance, itself included, so WalkVoices sees that no roll-off answer has been
    // given yet.
    slot.hintDistance[lane] = std::numeric_limits<float>::quiet_NaN();
    slot.gain3D[lane] = 1.0f;
    slot.pan3D[lane] = 0.0f;
}
} // namespace

// Makes the voice objects and the table they point into. On failure, what was already made stays
// in the system, where DestroyVoices can find and release it.
bool CreateVoices(SystemObject& system, int count)
{
    const size_t slots = static_cast<size_t>(count);
    // The update's lists hold at most every voice: made here, never grown per frame.
    if (!AllocateVoiceTable(system.voiceTable, slots) || !system.placements.Reserve(slots) ||
        !system.updateEnded.Reserve(slots))
        return false;
    for (int i = 0; i < count; ++i)
    {
        ChannelObject* voice = KitNew<ChannelObject>();
        if (voice == nullptr || !system.voices.PushBack(voice))
        {
            // This voice did not get into the list, so DestroyVoices would not find it.
            KitDelete(voice);
            return false;
        }
        voice->system = &system;
        voice->slot = static_cast<uint32_t>(i);
        voice->lane = static_cast<uint32_t>(VoiceTable::Lane(voice->slot));
        // Table pointers are stored in the voice once and kept, so the table must not move or grow
        // while the voices exist.
        voice->block = &system.voiceTable.At(voice->slot);
        // Through these two a roll-off gain can be supplied ahead of the update. WalkVoices uses
        // the gain in place of the callback if the distance matches the one it computes, and takes
        // each answer once.
        voice->answerDistance = &voice->block->hintDistance[voice->lane];
        voice->answerGain = &voice->block->hintGain[voice->lane];
    }
    return true;
}

void DestroyVoices(SystemObject& system)
{
    std::lock_guard<std::recursive_mutex> lock(system.graphMutex);
    for (size_t i = 0; i < system.voices.Size(); ++i)
    {
        ChannelObject* voice = system.voices[i];
        // A playing voice still hangs in its group's list and may own a decoder; FreeVoice undoes
        // both. It also writes to the voice table, which is why the table is freed after this
        // loop.
        if (voice->inUse)
            FreeVoice(*voice);
        // The decode buffer outlives single sounds: FreeVoice leaves it with the voice for the
        // next compressed sound, and it is released here.
        KitFree(voice->chunk, FMOD_MEMORY_NORMAL);
        KitDelete(voice);
    }
    system.voices.Clear();
    system.voicesInUseEnd = 0;
    KitFree(system.voiceTable.memory, FMOD_MEMORY_NORMAL);
    system.voiceTable = VoiceTable();
}

// Stops the voice without freeing it: it stays in its group and in use until FinishVoice or
// FreeVoice. If nobody does that directly, the next UpdateVoices finds it by its state bit.
void EndVoice(ChannelObject& voice)
{
    voice.ended = true;
    // A free slot's state has to remain 0, or the walks would no longer skip it as empty.
    if (voice.inUse)
        voice.block->state[voice.lane] |= VoiceTable::kEnded;
    // The stream is let go only if this voice is its reader; a newer voice that has taken it over
    // keeps it.
    if (voice.sound != nullptr && voice.sound->streamVoice == &voice)
        voice.sound->streamVoice = nullptr;
}

void FreeVoice(ChannelObject& voice)
{
    // Comes first because it needs `sound`, which is cleared below, to detach the stream.
    EndVoice(voice);
    // Runs while `group` is still set. Left in the list, the voice would be mixed through a group
    // it no longer belongs to.
    if (voice.group != nullptr)
        voice.group->channels.Remove(&voice);
    DestroyDecoder(voice.decoder);
    voice.decoder = nullptr;
    voice.group = nullptr;
    voice.sound = nullptr;
    voice.unit = nullptr;
    voice.callback = nullptr;
    voice.userData = nullptr;
    voice.inUse = false;
    // Clears the in-use, ended and positional bits together, so the slot drops out of the next
    // walk.
    voice.block->state[voice.lane] = 0;
}

// Meant for a unit that is going away. Its voices are ended here and freed, with their end
// callbacks, by a later update.
void EndUnitVoices(SystemObject& system, UnitObject& unit)
{
    for (size_t i = 0; i < system.voices.Size(); ++i)
        if (system.voices[i]->inUse && system.voices[i]->unit == &unit)
        {
            EndVoice(*system.voices[i]);
            // Cleared at once, since the voice outlives this call and must not keep a pointer to
            // the unit.
            system.voices[i]->unit = nullptr;
        }
}

// MixVoice ends and pauses voices but takes none out of the list, so walking it by index is sound.
// The graph lock must be held, as the list and the voices are shared with the channel calls.
void MixVoices(SystemObject& system, GroupObject& group, float* mix)
{
    for (size_t i = 0; i < group.channels.Size(); ++i)
    {
        ChannelObject& voice = *group.channels[i];
        MixVoice(system, voice, mix);
        // What a stream voice played goes back to the stream thread each block, so the buffered
        // count it reads is never more than is left to play.
        if (voice.sound != nullptr && voice.sound->kind == SoundKind::Stream)
            GiveBackPlayed(voice);
    }
}

namespace
{
// The audibility's part of a rank key: louder first (a non-negative float's bits grow with its
// value); -0, below and NaN are silent alike.
inline uint32_t AudibilityRank(float audibility)
{
    uint32_t bits = 0;
    // NaN fails the comparison and becomes 0 along with negative values. Inverting the bits turns
    // louder into smaller: 1.0 is 0x3F800000 and ranks as 0xC07FFFFF, while silence ranks last as
    // 0xFFFFFFFF.
    const float level = audibility > 0.0f ? audibility : 0.0f;
    std::memcpy(&bits, &level, sizeof bits);
    return ~bits;
}

// Spread widens the image: 0 degrees a point, 180 both sides alike, 360 mirrored.
inline float SpreadScale(float spread)
{
    // The cosine of half the angle: 60 degrees gives about 0.87, 180 about 0 and 360 gives -1. A
    // spread of 0 returns exactly 1 without going through the cosine.
    return spread != 0.0f ? std::cos(spread * 0.5f * 3.14159265f / 180.0f) : 1.0f;
}

// A 3D voice's pan from its offset to the listener.
inline float Pan3D(const FMOD_VECTOR& offset, float distance, float spreadScale, const FMOD_VECTOR& right,
                   float rightLength)
{
    float pan = 0.0f;
    // The cosine of the angle between the offset and the listener's right: offset (3, 0, 4) and
    // right (1, 0, 0) give 3 / 5 = 0.6. Dividing by rightLength means `right` need not be
    // normalised. A source at the listener, or a listener without a right, is centred.
    if (distance > 0.0f && rightLength > 0.0f)
        pan = (offset.x * right.x + offset.y * right.y + offset.z * right.z) / (distance * rightLength);
    pan *= spreadScale;
    return std::max(-1.0f, std::min(1.0f, pan));
}

// Guards against what a host's roll-off returns: NaN, infinite and negative gains become 0, while
// gains above 1 pass unchanged.
inline float SanitizedGain(float gain)
{
    return std::isfinite(gain) ? std::max(0.0f, gain) : 0.0f;
}

// The listener as copied under the lock at the start of an update. The callbacks run without the
// lock, and pans worked out then still use the same listener as the first walk.
struct ListenerFrame
{
    FMOD_VECTOR position;
    FMOD_VECTOR right;
    float rightLength;
    FMOD_3D_ROLLOFFCALLBACK rolloff;
};

// What a walk found for the real/virtual split: the audible voices, how many of them were real
// after the last update, the last of those and the first of the others in rank order.
struct SplitCheck
{
    size_t audible = 0;
    size_t real = 0;
    // Starting at 0 here, and at all ones for firstVirtual, lets the first key of either kind
    // replace the value through max or min.
    uint64_t lastReal = 0;
    uint64_t firstVirtual = ~0ull;

    void Add(uint64_t key, uint8_t isVirtual)
    {
        // Called for audible voices alone, with the state left by the last update and the key of
        // this one.
        ++audible;
        if (isVirtual != 0)
            firstVirtual = std::min(firstVirtual, key);
        else
        {
            ++real;
            lastReal = std::max(lastReal, key);
        }
    }
    // As many voices are real as should be, but the order at the boundary may have changed.
    bool CountHolds(size_t wanted) const { return real == std::min(wanted, audible); }
    // The voices real now are still the first `wanted` in rank order.
    bool Holds(size_t wanted) const
    {
        // With 2 wanted, real keys 10 and 20 and a virtual key 30, the split holds. Should the
        // virtual one's key drop to 15, lastReal is 20 and a new pick is needed. If no voice or
        // every voice is real there is no boundary to compare.
        return CountHolds(wanted) && (real == 0 || real == audible || lastReal < firstVirtual);
    }
};

#if defined(__SSE2__)
// Rank keys are below 2^53: with 2^52 added their bits are those of positive normal doubles, whose
// order is the keys' order, so two keys at a time are compared as doubles (exactly: min and max
// give one of their operands, and no flush-to-zero mode touches a normal number).
constexpr uint64_t kKeyOrderBias = 1ull << 52;
// The starting value for the least virtual key in the vector code, greater than any key a voice
// can have.
constexpr uint64_t kAboveEveryKey = 1ull << 53;
// Checks the largest key there can be: priority 256, the top setPriority accepts, with full
// audibility and slot bits. Widening any of these ranges has to keep this true, or comparing keys
// as doubles no longer works.
static_assert((256ull << VoiceTable::kPriorityShift | 0xFFFFFFFFull << VoiceTable::kAudibilityShift |
               VoiceTable::kSlotMask) < kAboveEveryKey);
inline __m128d KeyOrder(__m128i keys)
{
    return _mm_castsi128_pd(_mm_add_epi64(keys, _mm_set1_epi64x(static_cast<long long>(kKeyOrderBias))));
}
// Undoes KeyOrder for the lower of the two values.
inline uint64_t KeyOf(__m128d order)
{
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_castpd_si128(order))) - kKeyOrderBias;
}
#endif

// The groups' levels of every voice in use, after a group's volume, mute or parent changed.
void RefreshGroupLevels(SystemObject& system)
{
    // Run by WalkVoices only when the system's version differs from the table's, so updates
    // without a group change skip this pass.
    VoiceTable& table = system.voiceTable;
    const uint64_t version = system.groupLevelsVersion;
    for (size_t i = 0; i < system.voicesInUseEnd; ++i)
    {
        VoiceTable::Block& slot = table.At(i);
        const size_t lane = VoiceTable::Lane(i);
        if ((slot.state[lane] & VoiceTable::kInUse) != 0)
            slot.groupLevel[lane] = GroupLevel(system.voices[i]->group, version);
    }
    // Noted after the pass. Voices started or regrouped later under the same version write their
    // own level through SetSlotGroupLevel.
    table.groupLevelsVersion = version;
}

// One walk over the voice table up to the last voice in use (graph lock held): the ended voices
// listed, every other one given its rank key and, when `Placing`, the 3D gains and pans that need
// no callback set and the rest left in `placements`. False when it left any there (the keys then
// miss their gains). The host's roll-off answers are used up.
template <bool Placing> bool WalkVoices(SystemObject& system, const ListenerFrame& listener, SplitCheck& split)
{
    VoiceTable& table = system.voiceTable;
    if (table.groupLevelsVersion != system.groupLevelsVersion)
        RefreshGroupLevels(system);
    KitArray<SystemObject::VoicePlacement>& placements = system.placements;
    KitArray<ChannelObject*>& ended = system.updateEnded;
    // Both lists start over on every walk. In an update with callbacks the second walk therefore
    // lists the ended voices afresh, including those that ended in between, and no voice is listed
    // twice.
    placements.Clear();
    ended.Clear();
    // Both lists have room for every voice (made at init): written in place.
    SystemObject::VoicePlacement* const place = placements.End();
    ChannelObject** const finished = ended.End();
    ChannelObject* const* const voices = system.voices.Size() != 0 ? &system.voices[0] : nullptr;
    const size_t count = system.voicesInUseEnd;
    const float noAnswer = std::numeric_limits<float>::quiet_NaN();
    size_t placed = 0, endedCount = 0, inUseEnd = 0;
    SplitCheck check;
#if defined(__SSE2__)
    // Four voices at a time where all four play in 3D and the host answered for each at the distance
    // found: the same operations in the same order as one by one below.
    const bool byFour = Placing && listener.rolloff != nullptr;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    const __m128 noAnswers = _mm_set1_ps(noAnswer);
    const __m128 listenerX = _mm_set1_ps(listener.position.x), listenerY = _mm_set1_ps(listener.position.y),
                 listenerZ = _mm_set1_ps(listener.position.z);
    const __m128 rightX = _mm_set1_ps(listener.right.x), rightY = _mm_set1_ps(listener.right.y),
                 rightZ = _mm_set1_ps(listener.right.z), rightLength = _mm_set1_ps(listener.rightLength);
    // A mask of all ones or all zeros: with no usable right vector every pan in the vector branch
    // becomes 0, as in Pan3D.
    const __m128 panned = listener.rightLength > 0.0f ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : zero;
    const __m128i allBits = _mm_set1_epi32(-1), zeroBits = _mm_setzero_si128();
    // All four lanes in use and positional with no other bit set, so a single ended, free or 2D
    // lane sends the block to the loop below.
    constexpr uint32_t kFourPlaced = 0x01010101u * (VoiceTable::kInUse | VoiceTable::kPositional);
    __m128d lastReal = KeyOrder(_mm_setzero_si128());
    __m128d firstVirtual = KeyOrder(_mm_set1_epi64x(static_cast<long long>(kAboveEveryKey)));
#endif
    VoiceTable::Block* next = table.blocks;
    for (size_t first = 0; first < count; first += 4)
    {
        VoiceTable::Block& block = *next++;
        // Four state bytes read as one word: 0 means four free slots, and the whole block is
        // passed over.
        uint32_t states = 0;
        std::memcpy(&states, block.state, sizeof states);
        if (states == 0)
            continue;
#if defined(__SSE2__)
        if (byFour && states == kFourPlaced)
        {
            const __m128 offsetX = _mm_sub_ps(_mm_loadu_ps(block.x), listenerX);
            const __m128 offsetY = _mm_sub_ps(_mm_loadu_ps(block.y), listenerY);
            const __m128 offsetZ = _mm_sub_ps(_mm_loadu_ps(block.z), listenerZ);
            const __m128 distance = _mm_sqrt_ps(_mm_add_ps(
                _mm_add_ps(_mm_mul_ps(offsetX, offsetX), _mm_mul_ps(offsetY, offsetY)), _mm_mul_ps(offsetZ, offsetZ)));
            // All four distances must equal the answered ones exactly. NaN, the mark for no
            // answer, equals nothing, so one missing answer is enough to fall through to the loop
            // below; nothing in the block has been changed by then.
            if (_mm_movemask_ps(_mm_cmpeq_ps(distance, _mm_loadu_ps(block.hintDistance))) == 0xF)
            {
                // The answers are used up: the next update needs new ones or calls the roll-off.
                _mm_storeu_ps(block.hintDistance, noAnswers);
                __m128 gain = _mm_loadu_ps(block.hintGain);
                // Finite (x - x is 0) and not below 0.
                gain = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(gain, gain), zero), _mm_max_ps(gain, zero));
                _mm_storeu_ps(block.gain3D, gain);
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(offsetX, rightX), _mm_mul_ps(offsetY, rightY)),
                                              _mm_mul_ps(offsetZ, rightZ));
                // At distance 0 or with no right vector this division gives NaN or infinity. The
                // mask on the next line turns that into 0, so it has to follow the division and
                // precede the scaling.
                __m128 pan = _mm_div_ps(dot, _mm_mul_ps(distance, rightLength));
                pan = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(distance, zero), panned), pan);
                pan = _mm_mul_ps(pan, _mm_loadu_ps(block.spreadScale));
                _mm_storeu_ps(block.pan3D, _mm_max_ps(_mm_min_ps(pan, one), minusOne));
                const __m128 audibility =
                    _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(block.level), gain), _mm_loadu_ps(block.groupLevel));
                // The same result as AudibilityRank: values not above 0, NaN included, are masked
                // to 0, and the xor inverts the bits.
                const __m128i ranks =
                    _mm_xor_si128(_mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(audibility, zero), audibility)), allBits);
                // The four keys, two by two: the audibility's part shifted over the priority and slot.
                __m128i* const keys = reinterpret_cast<__m128i*>(block.key);
                const __m128i* const bases = reinterpret_cast<const __m128i*>(block.keyBase);
                // Interleaving with zeros widens the 32-bit ranks to 64 bits before the shift. The
                // low half gives lanes 0 and 1, the high half lanes 2 and 3.
                const __m128i firstKeys =
                    _mm_or_si128(_mm_loadu_si128(bases),
                                 _mm_slli_epi64(_mm_unpacklo_epi32(ranks, zeroBits), VoiceTable::kAudibilityShift));
                const __m128i lastKeys =
                    _mm_or_si128(_mm_loadu_si128(bases + 1),
                                 _mm_slli_epi64(_mm_unpackhi_epi32(ranks, zeroBits), VoiceTable::kAudibilityShift));
                _mm_storeu_si128(keys, firstKeys);
                _mm_storeu_si128(keys + 1, lastKeys);
                // Four one-byte flags compared as one word: 0 is four real voices and 0x01010101
                // four virtual ones. A mixed block is counted lane by lane into `check`, and both
                // tallies are merged after the walk.
                uint32_t flags = 0;
                std::memcpy(&flags, block.isVirtual, sizeof flags);
                // Four real or four virtual voices: the greatest or least key by the keys' order as
                // doubles (see KeyOrder).
                if (flags == 0)
                {
                    check.audible += 4;
                    check.real += 4;
                    lastReal = _mm_max_pd(lastReal, _mm_max_pd(KeyOrder(firstKeys), KeyOrder(lastKeys)));
                }
                else if (flags == 0x01010101u)
                {
                    check.audible += 4;
                    firstVirtual = _mm_min_pd(firstVirtual, _mm_min_pd(KeyOrder(firstKeys), KeyOrder(lastKeys)));
                }
                else
                    for (size_t lane = 0; lane < 4; ++lane)
                        check.Add(block.key[lane], block.isVirtual[lane]);
                inUseEnd = first + 4;
                continue;
            }
        }
#endif
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const uint8_t s = block.state[lane];
            if ((s & VoiceTable::kInUse) == 0)
                continue;
            const size_t i = first + lane;
            inUseEnd = i + 1;
            const float answeredDistance = block.hintDistance[lane];
            // The answer is consumed even for an ended or 2D voice, so a stale one cannot be
            // matched in a later update.
            block.hintDistance[lane] = noAnswer;
            // An ended voice is neither ranked nor counted as audible; it is only listed for its
            // end callback.
            if ((s & VoiceTable::kEnded) != 0)
            {
                finished[endedCount++] = voices[i];
                continue;
            }
            float gain = 1.0f;
            if ((s & VoiceTable::kPositional) != 0)
            {
                if constexpr (Placing)
                {
                    const FMOD_VECTOR offset = {block.x[lane] - listener.position.x,
                                                block.y[lane] - listener.position.y,
                                                block.z[lane] - listener.position.z};
                    const float distance = Length(offset);
                    if (listener.rolloff == nullptr)
                        gain = SanitizedGain(DefaultRolloff(system.rolloffScale, block.minDistance[lane],
                                                            block.maxDistance[lane], distance));
                    // The host's answer for this very distance stands for its callback.
                    else if (distance == answeredDistance)
                        gain = SanitizedGain(block.hintGain[lane]);
                    else
                    {
                        // Copies all that the callback pass needs, so that pass does not read the
                        // table without the lock. The voice gets no key here, which leaves `split`
                        // incomplete; the caller has to walk again.
                        place[placed++] = {voices[i], offset, block.spreadScale[lane], distance, 0.0f, 0.0f};
                        continue;
                    }
                    block.gain3D[lane] = gain;
                    block.pan3D[lane] =
                        Pan3D(offset, distance, block.spreadScale[lane], listener.right, listener.rightLength);
                }
                else
                    gain = block.gain3D[lane];
            }
            // Built from the current level, 3D gain and group level. PickRealVoices reads these
            // stored keys, so it must run before the lock is released after the walk.
            const uint64_t key =
                block.keyBase[lane] |
                static_cast<uint64_t>(AudibilityRank(block.level[lane] * gain * block.groupLevel[lane]))
                    << VoiceTable::kAudibilityShift;
            block.key[lane] = key;
            check.Add(key, block.isVirtual[lane]);
        }
    }
#if defined(__SSE2__)
    // Each vector holds two running values: unpackhi brings the upper one down, the lower result
    // is converted back, and it is merged with what the lane loop found.
    check.lastReal = std::max(check.lastReal, KeyOf(_mm_max_pd(lastReal, _mm_unpackhi_pd(lastReal, lastReal))));
    check.firstVirtual =
        std::min(check.firstVirtual, KeyOf(_mm_min_pd(firstVirtual, _mm_unpackhi_pd(firstVirtual, firstVirtual))));
#endif
    // The entries were written straight into reserved memory; this makes the lists' sizes match.
    placements.Grow(placed);
    ended.Grow(endedCount);
    // One past the last voice still in use, so later walks shrink when high slots fall free.
    // UnusedVoice raises it again when it hands out a slot.
    system.voicesInUseEnd = inUseEnd;
    split = check;
    return placed == 0;
}

// Picks the `real` first audible voices in rank order again from the keys of the last walk, and
// lists the voices whose state changed, in the voices' order. Answers how many changed.
size_t PickRealVoices(SystemObject& system, size_t real, const SplitCheck& split)
{
    VoiceTable& table = system.voiceTable;
    uint64_t* const ranks = table.ranks;
    const size_t count = system.voicesInUseEnd;
    // With as many real voices as before, a real voice ranked before every virtual one stays real
    // and a virtual one ranked after every real one stays virtual: only the voices between are
    // ranked again, for as many places as the real ones among them held.
    const bool boundary = split.CountHolds(real);
    // Audible voices with a key in [low, low + span].
    const uint64_t low = boundary ? split.firstVirtual : 0;
    // One unsigned comparison tests both ends. With low 20 and lastReal 50 the span is 30: key 50
    // gives 30 and is inside, while key 10 wraps to a huge number and is outside. A full re-rank
    // uses low 0 and a span that lets all keys in.
    const uint64_t span = boundary ? split.lastReal - split.firstVirtual : ~0ull;
    size_t ranked = 0, places = 0;
    const VoiceTable::Block* next = table.blocks;
    for (size_t first = 0; first < count; first += 4)
    {
        const VoiceTable::Block& block = *next++;
        uint32_t states = 0;
        std::memcpy(&states, block.state, sizeof states);
        constexpr uint32_t kFour = 0x01010101u;
        // A block whose lanes are all in use and not ended skips the state test per lane; the loop
        // after it does the same work with that test.
        if ((states & kFour * (VoiceTable::kInUse | VoiceTable::kEnded)) == kFour * VoiceTable::kInUse)
        {
            for (size_t lane = 0; lane < 4; ++lane)
                if (block.key[lane] - low <= span)
                {
                    ranks[ranked++] = block.key[lane];
                    // Counts the real voices among those ranked, which is the number of places
                    // they will compete for.
                    places += 1u - block.isVirtual[lane];
                }
            continue;
        }
        for (size_t lane = 0; lane < 4; ++lane)
            if ((block.state[lane] & (VoiceTable::kInUse | VoiceTable::kEnded)) == VoiceTable::kInUse &&
                block.key[lane] - low <= span)
            {
                ranks[ranked++] = block.key[lane];
                places += 1u - block.isVirtual[lane];
            }
    }
    // The number of real voices has to change, so every audible voice was ranked and the places
    // are the full allowance.
    if (!boundary)
        places = real;
    // Only the split matters: the first `places` are picked, not sorted.
    if (ranked > places)
        std::nth_element(ranks, ranks + places, ranks + ranked);
    // If there were no more candidates than places, no picking was needed and all of them come out
    // real below.
    size_t changed = 0;
    for (size_t i = 0; i < ranked; ++i)
    {
        // The slot is part of the key, so the voice is recovered from the rank itself without a
        // second list.
        const uint32_t slot = static_cast<uint32_t>(ranks[i] & VoiceTable::kSlotMask);
        const uint8_t isVirtual = i >= places ? 1 : 0;
        uint8_t& flag = table.At(slot).isVirtual[VoiceTable::Lane(slot)];
        // Only real changes are written and listed, which gives the host one callback per voice
        // that switched.
        if (flag != isVirtual)
        {
            flag = isVirtual;
            table.changed[changed++] = slot;
        }
    }
    // Changes are told in the voices' order.
    std::sort(table.changed, table.changed + changed);
    return changed;
}
} // namespace

// Order of an update: place and rank under the lock, call the roll-off without it, write the
// results and walk again, settle the split, then deliver the callbacks without the lock. Ended
// voices come last, and their end callbacks also run unlocked.
void UpdateVoices(SystemObject& system)
{
    // One walk under the lock places and ranks the voices. The 3D voices whose gain needs the
    // roll-off callback are left for it, outside the lock (it may call back into the kit); their
    // results are then written and the voices ranked in a second walk under one lock.
    KitArray<SystemObject::VoicePlacement>& placements = system.placements;
    KitArray<ChannelObject*>& ended = system.updateEnded;
    VoiceTable& table = system.voiceTable;
    ListenerFrame listener;
    SplitCheck split;
    std::unique_lock<std::recursive_mutex> lock(system.graphMutex);
    listener.rolloff = system.rolloffCallback;
    listener.position = system.listenerPosition;
    const FMOD_VECTOR forward = system.listenerForward;
    const FMOD_VECTOR up = system.listenerUp;
    // Up crossed with forward: up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0). Its length
    // is kept for Pan3D, so the host's vectors need not be of unit length.
    listener.right = {up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                      up.x * forward.y - up.y * forward.x};
    listener.rightLength = Length(listener.right);
    if (!WalkVoices<true>(system, listener, split))
    {
        // From here to the second lock the mixer and other threads may run. The placements are a
        // copy of their own, and the voice objects remain in place even if a voice is stopped
        // meanwhile.
        lock.unlock();
        for (size_t i = 0; i < placements.Size(); ++i)
        {
            SystemObject::VoicePlacement& place = placements[i];
            place.gain = SanitizedGain(listener.rolloff(place.voice, place.distance));
            place.pan = Pan3D(place.offset, place.distance, place.spreadScale, listener.right, listener.rightLength);
        }
        lock.lock();
        for (size_t i = 0; i < placements.Size(); ++i)
        {
            const uint32_t slot = placements[i].voice->slot;
            table.At(slot).gain3D[VoiceTable::Lane(slot)] = placements[i].gain;
            table.At(slot).pan3D[VoiceTable::Lane(slot)] = placements[i].pan;
        }
        // Takes the gains just written as they stand and calls nothing, so every audible voice
        // gets its key in this walk. It also overwrites `split`, which the first walk left
        // incomplete.
        WalkVoices<false>(system, listener, split);
    }
    // The most important and loudest voices are real; the rest go virtual. The split usually
    // holds from one update to the next: then nothing is picked.
    const size_t real = static_cast<size_t>(std::max(0, system.softwareChannels));
    const size_t changed = split.Holds(real) ? 0 : PickRealVoices(system, real, split);
    lock.unlock();
    for (size_t i = 0; i < changed; ++i)
    {
        ChannelObject& voice = *system.voices[table.changed[i]];
        // Looked at again for each voice, because a callback earlier in this loop may have stopped
        // it. The new state travels as the pointer's value, 0 or 1.
        if (Audible(voice))
            DeliverCallback(voice, FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE,
                            reinterpret_cast<void*>(static_cast<intptr_t>(voice.block->isVirtual[voice.lane])));
    }
    // `inUse` is tested because a callback may have stopped the channel, which frees the voice at
    // once and delivers its end callback there.
    for (size_t i = 0; i < ended.Size(); ++i)
        if (ended[i]->inUse)
            FinishVoice(*ended[i]);
}
} // namespace Internal

using namespace Internal;

// ---------------------------------------------------------------------------------------------
// System: voices

namespace
{
// The first voice not in use, or null (graph lock held).
ChannelObject* UnusedVoice(SystemObject& system)
{
    for (size_t i = 0; i < system.voices.Size(); ++i)
        if (!system.voices[i]->inUse)
        {
            // The update walks only up to voicesInUseEnd, so a slot beyond it would be neither
            // ranked nor finished. If the caller gives up on the voice afterwards, the next walk
            // lowers the mark again.
            system.voicesInUseEnd = std::max(system.voicesInUseEnd, i + 1);
            return system.voices[i];
        }
    return nullptr;
}

// A voice taken for a new sound or unit, with every setting at its start value.
void StartVoice(ChannelObject& voice, GroupObject* group, FMOD_MODE mode, float frequency, bool paused,
                Decoder* decoder)
{
    // A default object supplies the start values of the settings that have no literal here.
    ChannelObject fresh;
    voice.inUse = true;
    voice.ended = false;
    // Cleared here, so playSound and playDSP set `sound` or `unit` after this call, not before it.
    voice.sound = nullptr;
    voice.unit = nullptr;
    voice.group = group;
    // Keeps the loop and the 2D or 3D flags and drops the others, so getMode does not report flags
    // that belong to opening a sound.
    voice.mode = mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI | FMOD_2D | FMOD_3D);
    voice.volume = 1.0f;
    voice.frequency = frequency;
    voice.pan = 0.0f;
    voice.paused = paused;
    voice.mute = false;
    voice.reverb = fresh.reverb;
    std::memset(voice.delays, 0, sizeof voice.delays);
    voice.velocity = fresh.velocity;
    voice.cone = fresh.cone;
    voice.dopplerLevel = fresh.dopplerLevel;
    voice.panLevel = fresh.panLevel;
    // Needs the group, mode, volume and mute assigned above, from which it derives the slot's
    // state and levels.
    ResetVoiceSlot(voice);
    voice.callback = nullptr;
    voice.userData = nullptr;
    voice.decoder = decoder;
    voice.readFrame = 0;
    Restart(voice);
}
} // namespace

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX index, Sound* sound, bool paused, Channel** channel)
{
    SystemObject* system = Impl(this);
    // Cleared before any check, so the caller holds null after every failure.
    if (channel != nullptr)
        *channel = nullptr;
    if (sound == nullptr || index != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::PlaySound))
        return injected;
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    SoundObject* object = Impl(sound);
    if (object->openState.load() != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    ChannelObject* voice = UnusedVoice(*system);
    if (voice == nullptr)
        return FMOD_ERR_CHANNEL_ALLOC;
    // Sample and stream voices read their data where it lies; a compressed sound needs a buffer to
    // decode into. It is made on the voice's first such use and kept for later ones.
    const bool needsChunk = object->kind == SoundKind::Compressed;
    if (needsChunk && voice->chunk == nullptr)
    {
        voice->chunk = static_cast<float*>(KitAllocate(
            static_cast<size_t>(kVoiceChunkFrames) * kMaxSoundChannels * sizeof(float), FMOD_MEMORY_NORMAL));
        if (voice->chunk == nullptr)
            return FMOD_ERR_MEMORY;
    }
    // Opened per voice, so several voices can play the same compressed sound at different
    // positions.
    Decoder* decoder = nullptr;
    if (object->kind == SoundKind::Compressed)
    {
        FMOD_RESULT result = FMOD_OK;
        ByteSource* source = OpenMemorySource(object->encoded, static_cast<size_t>(object->rawBytes));
        decoder = source != nullptr ? OpenDecoder(source, object->request, &result) : nullptr;
        if (decoder == nullptr)
            return source != nullptr ? result : FMOD_ERR_MEMORY;
    }
    GroupObject* master = system->master;
    // The last step that can fail. The voice does not own the decoder yet, so it is destroyed
    // here; past this point the voice is in the group and the call goes through to success.
    if (master == nullptr || !master->channels.PushBack(voice))
    {
        DestroyDecoder(decoder);
        return FMOD_ERR_MEMORY;
    }
    if (object->kind == SoundKind::Stream)
    {
        // One voice per stream: the new one takes it over from the start.
        if (object->streamVoice != nullptr)
            EndVoice(*object->streamVoice);
        object->streamVoice = voice;
        bool stale;
        {
            // These flags are shared through the ring mutex. The lock is released again before
            // SeekStream is called.
            std::lock_guard<std::mutex> ring(object->ringMutex);
            const bool loop = (object->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
            stale = object->ringStale || loop != object->streamLoop;
            object->streamLoop = loop;
            object->ringStale = false;
        }
        // What was read ahead for another voice or other loop points starts over.
        if (object->played || stale)
            SeekStream(*object, 0);
        // A stream's first play with matching loop settings skips the seek and uses what is
        // already read ahead. From the second play on, the ring holds data from some later place
        // and has to start again at 0.
        object->played = true;
    }
    StartVoice(*voice, master, object->mode, object->frequency, paused, decoder);
    // Set after StartVoice, which clears it.
    voice->sound = object;
    if (channel != nullptr)
        *channel = voice;
    return FMOD_OK;
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel)
{
    SystemObject* system = Impl(this);
    if (channel != nullptr)
        *channel = nullptr;
    if (dsp == nullptr || index != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    if (!system->initialized)
        return FMOD_ERR_UNINITIALIZED;
    UnitObject* unit = Impl(dsp);
    // Accepts a unit of this same system that is not one of the kit's own.
    if (unit->system != system || unit->ownedByKit)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    ChannelObject* voice = UnusedVoice(*system);
    if (voice == nullptr)
        return FMOD_ERR_CHANNEL_ALLOC;
    GroupObject* master = system->master;
    if (master == nullptr || !master->channels.PushBack(voice))
        return FMOD_ERR_MEMORY;
    // Starting at the mix rate gives a step of exactly 1, so the unit's blocks are added without
    // resampling until setFrequency changes that. Being 2D, the voice takes no 3D gain.
    StartVoice(*voice, master, FMOD_LOOP_NORMAL | FMOD_2D, static_cast<float>(system->mixRate), paused, nullptr);
    voice->unit = unit;
    if (channel != nullptr)
        *channel = voice;
    return FMOD_OK;
}

// Accepts listener 0 alone. A null pointer leaves that value as it was, so the position can be
// moved without repeating the orientation. The next UpdateVoices picks the values up.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    SystemObject* system = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    if (position != nullptr)
        system->listenerPosition = *position;
    if (velocity != nullptr)
        system->listenerVelocity = *velocity;
    if (forward != nullptr)
        system->listenerForward = *forward;
    if (up != nullptr)
        system->listenerUp = *up;
    return FMOD_OK;
}

// Any of the outputs may be null when the caller does not want it.
FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* position, FMOD_VECTOR* velocity,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    SystemObject* system = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    if (position != nullptr)
        *position = system->listenerPosition;
    if (velocity != nullptr)
        *velocity = system->listenerVelocity;
    if (forward != nullptr)
        *forward = system->listenerForward;
    if (up != nullptr)
        *up = system->listenerUp;
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    SystemObject* system = Impl(this);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(system->graphMutex);
    // Counts paused and virtual voices as playing, but not those that have ended and wait for
    // their end callback.
    int count = 0;
    for (size_t i = 0; i < system->voices.Size(); ++i)
        count += Audible(*system->voices[i]) ? 1 : 0;
    *channels = count;
    return FMOD_OK;
}

// ---------------------------------------------------------------------------------------------
// Channel

namespace
{
// Runs `body` on a live voice under the graph lock.
template <typename Body> FMOD_RESULT WithVoice(Channel* channel, Body body)
{
    // The voice objects live as long as the system's voices do, so a handle to a stopped sound can
    // still be asked for its system and lock. `inUse` is tested under that lock, so the voice
    // cannot be freed between the test and `body`.
    ChannelObject* voice = Impl(channel);
    if (voice == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> lock(voice->system->graphMutex);
    if (!voice->inUse)
        return FMOD_ERR_INVALID_HANDLE;
    return body(*voice);
}

bool Finite(float value)
{
    return std::isfinite(value);
}

// The template argument is given explicitly where a derived pointer has to be handed out as its
// public base type.
template <typename T> FMOD_RESULT Out(T* out, const T& value)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = value;
    return FMOD_OK;
}
} // namespace

FMOD_RESULT Channel::stop()
{
    ChannelObject* voice = Impl(this);
    // Ended under the lock, so the mixer stops at once, then finished outside it, because the end
    // callback must run without the lock. When stop returns, the callback has run and the voice is
    // free.
    const FMOD_RESULT result = WithVoice(this,
                                         [](ChannelObject& v)
                                         {
                                             EndVoice(v);
                                             return FMOD_OK;
                                         });
    if (result == FMOD_OK)
        FinishVoice(*voice);
    return result;
}

FMOD_RESULT Channel::getSystemObject(System** system)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out<System*>(system, v.system); });
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    // Gives null for a voice that plays a unit.
    return WithVoice(this, [&](ChannelObject& v) { return Out<Sound*>(sound, v.sound); });
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // The mixer looks at this once per block. The position, and anything
                         // already fetched, is kept for the resume.
                         v.paused = paused;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(paused, v.paused); });
}

FMOD_RESULT Channel::setVolume(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // Negative volumes become 0; there is no upper bound, so values above 1
                         // amplify.
                         v.volume = std::max(0.0f, volume);
                         SetSlotLevel(v);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(volume, v.volume); });
}

// Without the graph lock, like isPlaying (sources retune every voice each frame): the value is
// atomic, and the mixer never frees or takes a voice, so only the caller's own calls could.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    ChannelObject* voice = Impl(this);
    if (voice == nullptr || !voice->inUse.load(std::memory_order_acquire))
        return FMOD_ERR_INVALID_HANDLE;
    // A frequency of 0 is allowed and makes the step 0: the voice holds its place and does not
    // advance.
    voice->frequency.store(std::max(0.0f, frequency), std::memory_order_relaxed);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(frequency, v.frequency.load()); });
}

FMOD_RESULT Channel::setPan(float pan)
{
    if (!Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // Out-of-range pans are clamped, not refused. For a 3D voice this is the
                         // pan that the pan level blends against the one from its position.
                         v.pan = std::max(-1.0f, std::min(1.0f, pan));
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getPan(float* pan)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(pan, v.pan); });
}

FMOD_RESULT Channel::setMute(bool mute)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         v.mute = mute;
                         SetSlotLevel(v);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(mute, v.mute); });
}

FMOD_RESULT Channel::setPriority(int priority)
{
    // 0 is the most important and 256 the least. The upper bound is tied to the key range checked
    // beside KeyOrder.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         SetSlotPriority(v, priority);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    return WithVoice(this,
                     [&](ChannelObject& v) {
                         // The priority is stored in the key base alone. Shifting it down drops
                         // the slot, and the audibility's bits between them are zero there.
                         return Out(priority, static_cast<int>(v.block->keyBase[v.lane] >> VoiceTable::kPriorityShift));
                     });
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         const FMOD_MODE loopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
                         // A group of flags changes only if `mode` names one of it: passing
                         // FMOD_3D alone leaves the looping as it was, and passing a loop flag
                         // alone leaves 2D or 3D.
                         if ((mode & loopBits) != 0)
                             v.mode = (v.mode & ~loopBits) | (mode & loopBits);
                         if ((mode & (FMOD_2D | FMOD_3D)) != 0)
                         {
                             v.mode = (v.mode & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
                             uint8_t& state = v.block->state[v.lane];
                             // WalkVoices decides by this bit and ComputeGains by the mode, so
                             // both change together. The other state bits, such as ended, are
                             // preserved.
                             state = static_cast<uint8_t>((state & ~VoiceTable::kPositional) |
                                                          ((v.mode & FMOD_3D) != 0 ? VoiceTable::kPositional : 0));
                         }
                         if (v.sound != nullptr && v.sound->kind == SoundKind::Stream && v.sound->streamVoice == &v)
                         {
                             // streamLoop is shared with the stream's filling side under the ring
                             // mutex, and is changed only by the voice that now reads the stream.
                             std::lock_guard<std::mutex> ring(v.sound->ringMutex);
                             v.sound->streamLoop = (v.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
                         }
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(mode, v.mode); });
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    if (FMOD_RESULT injected = TakeInjectedFailure(StandIn::Call::ChannelSetPosition))
        return injected;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // A unit has no timeline, so its only valid position is 0.
                         if (v.sound == nullptr)
                             return position == 0 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
                         SoundObject& sound = *v.sound;
                         uint64_t frame = position;
                         // 1500 ms at 44100 Hz is frame 66150; fractions of a frame are cut off.
                         // The double keeps the product from overflowing 32 bits.
                         if (unit == FMOD_TIMEUNIT_MS)
                             frame = static_cast<uint64_t>(static_cast<double>(position) * sound.frequency / 1000.0);
                         else if (unit != FMOD_TIMEUNIT_PCM)
                             return FMOD_ERR_INVALID_PARAM;
                         if (frame >= sound.length)
                             return FMOD_ERR_INVALID_PARAM;
                         // A stream voice that has fetched nothing yet and is there already keeps
                         // what was read ahead (a fed stream cannot read it again).
                         if (sound.kind == SoundKind::Stream && sound.streamVoice == &v && !v.primed &&
                             v.chunkCount == 0 && v.readFrame == frame)
                             return FMOD_OK;
                         v.readFrame = frame;
                         // Done before the stream is moved: with the chunk counters at 0, the
                         // frames of the old chunk are not given back to the ring after the seek.
                         // Held frames go too, so the old place is not heard again.
                         Restart(v);
                         if (v.decoder != nullptr && !v.decoder->Seek(frame))
                             return FMOD_ERR_FILE_COULDNOTSEEK;
                         if (sound.kind == SoundKind::Stream)
                         {
                             // A voice that has lost its stream to a newer one must not move it
                             // under that voice.
                             if (sound.streamVoice != &v)
                                 return FMOD_ERR_INVALID_HANDLE;
                             SeekStream(sound, frame);
                         }
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         if (position == nullptr)
                             return FMOD_ERR_INVALID_PARAM;
                         // The source frame next to be played, not the one last fetched, so
                         // read-ahead does not show. Milliseconds reverse the sum in setPosition:
                         // 66150 frames at 44100 Hz give 1500.
                         const uint64_t frame = PlayFrame(v);
                         if (unit == FMOD_TIMEUNIT_PCM)
                             *position = static_cast<unsigned int>(frame);
                         else if (unit == FMOD_TIMEUNIT_MS)
                             *position = v.sound == nullptr ? 0
                                                            : static_cast<unsigned int>(static_cast<double>(frame) *
                                                                                        1000.0 / v.sound->frequency);
                         else
                             return FMOD_ERR_INVALID_PARAM;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low)
{
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // The two halves form a 64-bit DSP clock time, so high 1 and low 5 make
                         // 4294967301. The cast comes before the shift, which a 32-bit value could
                         // not take. MixVoice treats 0 as no delay.
                         v.delays[type] = static_cast<uint64_t>(high) << 32 | low;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low)
{
    if (type < 0 || type >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         if (high != nullptr)
                             *high = static_cast<unsigned int>(v.delays[type] >> 32);
                         if (low != nullptr)
                             *low = static_cast<unsigned int>(v.delays[type]);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // A null group means the master group, so a voice is moved back there
                         // rather than left without one.
                         GroupObject* target = group != nullptr ? Impl(group) : v.system->master;
                         if (target == nullptr)
                             return FMOD_ERR_INVALID_PARAM;
                         // Returning here keeps the voice from being listed twice in one group,
                         // which would mix it twice per block.
                         if (target == v.group)
                             return FMOD_OK;
                         // Added to the new group before it leaves the old one: if there is no
                         // memory, the voice stays where it was. The lock hides the moment in
                         // which it is in both.
                         if (!target->channels.PushBack(&v))
                             return FMOD_ERR_MEMORY;
                         if (v.group != nullptr)
                             v.group->channels.Remove(&v);
                         v.group = target;
                         // The new group's chain can have another level even though no group
                         // changed, so the version check of the next walk would not notice.
                         SetSlotGroupLevel(v);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out<ChannelGroup*>(group, v.group); });
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         v.reverb = *properties;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(properties, v.reverb); });
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    // Both vectors are checked before either is stored, so a refused call changes nothing. A NaN
    // coordinate would make the distance NaN, and that matches no roll-off answer.
    if ((position != nullptr && !(Finite(position->x) && Finite(position->y) && Finite(position->z))) ||
        (velocity != nullptr && !(Finite(velocity->x) && Finite(velocity->y) && Finite(velocity->z))))
        return FMOD_ERR_INVALID_FLOAT;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         if (position != nullptr)
                         {
                             // The position lives in the voice table, where the walk reads it four
                             // voices at a time. It is heard after the next UpdateVoices, which
                             // turns it into gain and pan.
                             VoiceTable::Block& slot = *v.block;
                             const size_t lane = v.lane;
                             slot.x[lane] = position->x;
                             slot.y[lane] = position->y;
                             slot.z[lane] = position->z;
                         }
                         if (velocity != nullptr)
                             v.velocity = *velocity;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         if (position != nullptr)
                         {
                             const VoiceTable::Block& slot = *v.block;
                             const size_t lane = v.lane;
                             *position = {slot.x[lane], slot.y[lane], slot.z[lane]};
                         }
                         if (velocity != nullptr)
                             *velocity = v.velocity;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!Finite(minDistance) || !Finite(maxDistance))
        return FMOD_ERR_INVALID_FLOAT;
    // Equal distances are allowed; DefaultRolloff then gives full level everywhere, since the
    // distance is clamped to the minimum.
    if (minDistance < 0.0f || maxDistance < minDistance)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         VoiceTable::Block& slot = *v.block;
                         slot.minDistance[v.lane] = minDistance;
                         slot.maxDistance[v.lane] = maxDistance;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         const VoiceTable::Block& slot = *v.block;
                         if (minDistance != nullptr)
                             *minDistance = slot.minDistance[v.lane];
                         if (maxDistance != nullptr)
                             *maxDistance = slot.maxDistance[v.lane];
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    if (orientation == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         v.cone = *orientation;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(orientation, v.cone); });
}

FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    if (!Finite(level))
        return FMOD_ERR_INVALID_FLOAT;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // Clamped to 0 to 5 rather than refused, unlike the pan level and spread
                         // below.
                         v.dopplerLevel = std::max(0.0f, std::min(5.0f, level));
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(level, v.dopplerLevel); });
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    if (!Finite(level))
        return FMOD_ERR_INVALID_FLOAT;
    // ComputeGains blends with 1 - panLevel. At 1.5 and a distance gain of 0 that would give a
    // negative level of -0.5, so values outside 0 to 1 are refused.
    if (level < 0.0f || level > 1.0f)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         v.panLevel = level;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(level, v.panLevel); });
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    if (!Finite(angle))
        return FMOD_ERR_INVALID_FLOAT;
    if (angle < 0.0f || angle > 360.0f)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         VoiceTable::Block& slot = *v.block;
                         slot.spread[v.lane] = angle;
                         // The cosine is taken here, once per change, so the walk only multiplies.
                         // The angle is stored beside it for get3DSpread; the two must be written
                         // together.
                         slot.spreadScale[v.lane] = SpreadScale(angle);
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    return WithVoice(this, [&](ChannelObject& v) { return Out(angle, v.block->spread[v.lane]); });
}

FMOD_RESULT Channel::getAudibility(float* audibility)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // The distance gain of the last update, or 1 for a 2D voice. Volume, mute
                         // and group levels are not multiplied in.
                         const float gain = v.block->gain3D[v.lane];
                         return Out(audibility, (v.mode & FMOD_3D) != 0 ? gain : 1.0f);
                     });
}

FMOD_RESULT Channel::isPlaying(bool* playing)
{
    ChannelObject* voice = Impl(this);
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (voice == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Without the lock (asked for every source each frame); one look at whether the voice is in use
    // answers both.
    const bool inUse = voice->inUse;
    *playing = inUse && !voice->ended;
    // A voice that has ended but is not yet freed answers OK with `playing` false. Once it is
    // freed the answer is an invalid handle, with `playing` false as well.
    return inUse ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::isVirtual(bool* isVirtual)
{
    // The split made by the last update; a voice started since then reads as real.
    return WithVoice(this, [&](ChannelObject& v) { return Out(isVirtual, v.block->isVirtual[v.lane] != 0); });
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         // DeliverCallback reads this under the same lock just before a call, so a
                         // change applies to the next event and null turns callbacks off.
                         v.callback = callback;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::setUserData(void* userData)
{
    return WithVoice(this,
                     [&](ChannelObject& v)
                     {
                         v.userData = userData;
                         return FMOD_OK;
                     });
}

FMOD_RESULT Channel::getUserData(void** userData)
{
    // Reads without the graph lock, so it does not wait for the mixer; userData is loaded
    // atomically for that.
    ChannelObject* voice = Impl(this);
    if (voice == nullptr || !voice->inUse)
        return FMOD_ERR_INVALID_HANDLE;
    return Out<void*>(userData, voice->userData.load());
}
} // namespace FMOD
