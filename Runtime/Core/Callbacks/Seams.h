#pragma once
// Hooks through which a lower layer calls up record here whether they are installed: a missed
// install silently skips work, so a test proves that the player's start-up installs every hook of
// the seam table in docs/ARCHITECTURE.md. Each setter notes itself under its own name.
// Installs run on the main thread; reads may come from any thread.

void NoteSeamInstalled(const char* setter, bool installed);
// False for a setter never called.
bool IsSeamInstalled(const char* setter);
