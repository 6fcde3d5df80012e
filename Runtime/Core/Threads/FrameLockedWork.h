#pragma once

// Frame-locked background work (the player's fixed frame clock): work a frame hands to another
// thread (scene loads, save writes) completes within that frame, so what a run shows and stores is a
// function of its inputs, never of how fast the other threads ran. Off in a timed run.
void SetFrameLockedWork(bool locked);
bool IsFrameLockedWork();
