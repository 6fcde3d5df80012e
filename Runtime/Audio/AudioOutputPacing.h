#pragma once
#include <string>

// The player's WAV output (the host's --audio-wav): the kit stand-in mixes on demand into the
// file, and each audio update asks for the blocks that cover the engine's unscaled time since the
// kit started, so the file holds as much sound as the frames that ran. Main thread.

// Points the stand-in at the platform settings' WAV file (on-demand mixing); nothing without one.
void ConfigureAudioOutputFromSettings();
// Mixes the blocks now due; nothing unless the WAV output is configured and the kit runs.
void PaceAudioOutput();
// The WAV output's first failure (not opened, a block not written, not closed) as a message
// naming the file; empty when there was none. Complete once the audio kit is closed.
std::string GetAudioOutputFailure();
