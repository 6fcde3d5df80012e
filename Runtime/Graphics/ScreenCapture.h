#pragma once
// Screenshots requested by scripts: the request is kept until the end of the next rendered frame
// (the player-loop capture step, or the shell before presenting), the screen is read back (for a
// super-size factor n >= 2 rendered n x n times with sub-pixel offsets into an image n times as
// large), and a writer thread encodes PNG and writes the file.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// What the screen and the renderer supply. Installed by the layers that own them; each may be null.
struct ScreenCaptureHooks
{
    // The screen's size in pixels; without it (or a false answer) nothing can be captured.
    bool (*getScreenSize)(int& width, int& height);
    // Reads the screen rectangle into tightly packed RGBA rows, top row first. Null: the
    // device reads nothing back (the null device), and the capture is a cleared image.
    bool (*readScreenPixels)(int x, int y, int width, int height, uint8_t* rgba);
    // Super-sampling: remember and adjust device, camera and texture state, render one tile with
    // the sub-pixel offset of (column, row) in n, restore everything.
    void (*beginSuperSampling)(int superSize);
    void (*renderTile)(int column, int row, int superSize);
    void (*endSuperSampling)(int superSize);
};
void SetScreenCaptureHooks(const ScreenCaptureHooks& hooks);
// Turns tightly packed RGBA rows upside down in place (a device's bottom-first readback to top-first).
void FlipScreenCaptureRows(uint8_t* rgba, int width, int height);
const ScreenCaptureHooks& GetScreenCaptureHooks();

constexpr int kMaxScreenCaptureSuperSize = 16;
// Largest image a capture may make (bytes of RGBA): a larger super-sized screen is refused.
constexpr uint64_t kMaxScreenCaptureBytes = 1ull << 30;

// Main thread. The file lands in the documents folder; a later request replaces a pending one. A
// name that climbs out of the folder ("..") or names no file is refused with a logged error
// (false, nothing requested); a leading "/" is the folder's own.
bool RequestScreenCapture(const char* fileName, int superSize);
// The path below the documents folder a capture name gives (false when refused, as above).
bool ScreenCaptureRelativePath(const char* fileName, core::string& relative);
bool IsScreenCaptureRequested();
// The pending request's file path and super-size factor; false when none is pending.
bool GetScreenCaptureRequest(core::string& path, int& superSize);
// Main thread, at the end of a rendered frame: captures a pending request and hands it to the
// writer thread (after the previous one has finished), then clears the request.
void CaptureScreenshot();
// Waits for the writer (engine shut-down, tests).
void WaitForScreenCaptureWriter();

// The player-loop step (position kStepScreenCapture) and its installer.
void ScreenCaptureStep();
void InstallScreenCaptureStep();
