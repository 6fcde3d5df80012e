#include "Platform/FMOD/FMODCommon.h"

namespace
{
struct ResultText
{
    FMOD_RESULT result;
    const char* text;
};

const ResultText kResultTexts[] = {
    {FMOD_OK, "No errors."},
    {FMOD_ERR_CHANNEL_ALLOC, "No channel was free to play the sound."},
    {FMOD_ERR_DSP_CONNECTION, "The units cannot be connected that way (a loop, or a link that already exists)."},
    {FMOD_ERR_FILE_BAD, "The file could not be read."},
    {FMOD_ERR_FILE_COULDNOTSEEK, "The file could not be positioned."},
    {FMOD_ERR_FILE_EOF, "The end of the file came before the data asked for."},
    {FMOD_ERR_FILE_NOTFOUND, "The file was not found or may not be opened."},
    {FMOD_ERR_FORMAT, "The data is not in a format the audio kit reads."},
    {FMOD_ERR_INTERNAL, "The audio kit failed inside."},
    {FMOD_ERR_INVALID_FLOAT, "A value was not a finite number."},
    {FMOD_ERR_INVALID_HANDLE, "The object is not (or no longer) valid."},
    {FMOD_ERR_INVALID_PARAM, "A value was outside what the call accepts."},
    {FMOD_ERR_INITIALIZED, "The call is only possible before the system is started."},
    {FMOD_ERR_UNINITIALIZED, "The call needs a started system."},
    {FMOD_ERR_MEMORY, "Not enough memory."},
    {FMOD_ERR_NOTREADY, "The object is not ready yet; try again later."},
    {FMOD_ERR_OUTPUT_INIT, "The output could not be started."},
    {FMOD_ERR_UNSUPPORTED, "The operation is not supported."},
};
} // namespace

const char* FMOD_ErrorString(FMOD_RESULT result)
{
    for (const ResultText& entry : kResultTexts)
        if (entry.result == result)
            return entry.text;
    return result >= 0 && result <= FMOD_RESULT_LAST ? "The audio kit answered a result it has no text for."
                                                     : "Unknown error.";
}
