#pragma once
// What the engine gives the audio kit: its memory callbacks (labelled allocations, 16-byte
// aligned) and its file callbacks (the engine's file accessors, from the kit's loader and stream
// threads), and how kit results are reported.
#include "Platform/FMOD/FMODCommon.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// The label of a kit memory kind (its low 16 bits): 1 and 2 stream, 4 sample, 8 extra DSP, else FMOD.
MemLabel AudioKitMemoryLabel(FMOD_MEMORY_TYPE type);
void* AudioKitAllocate(unsigned int size, FMOD_MEMORY_TYPE type);
void* AudioKitReallocate(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type);
void AudioKitFree(void* pointer, FMOD_MEMORY_TYPE type);

// Opens only regular files inside the Data folder (relative names without "..") or on a mounted
// file system such as an archive; anything else answers FMOD_ERR_FILE_NOTFOUND.
FMOD_RESULT AudioKitFileOpen(const char* name, unsigned int* fileSize, void** handle, void** userData);
FMOD_RESULT AudioKitFileClose(void* handle, void* userData);
FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                             void* userData);
FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int position, void* userData);

// The kit's text for a result; "Unknown error." past the kit's table.
const char* GetAudioKitResultText(FMOD_RESULT result);
// Logs "<path>(<line>) : Error executing <call> (<text>)" for a failed call; answers the result.
// Inline: sources make several kit calls each per frame, nearly all of them successful.
void LogAudioKitFailure(const char* sourcePath, int line, const char* callText, FMOD_RESULT result);
inline FMOD_RESULT LogFailedAudioKitCall(const char* sourcePath, int line, const char* callText, FMOD_RESULT result)
{
    if (result != FMOD_OK)
        LogAudioKitFailure(sourcePath, line, callText, result);
    return result;
}

// A kit call whose failure is logged with its own text and does not stop the caller.
#define TARVO_AUDIO_KIT_CALL(sourcePath, call) LogFailedAudioKitCall((sourcePath), __LINE__, #call, (call))
