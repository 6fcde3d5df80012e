#pragma once
// The Linux host: the main-thread loop that stands in for the application controller and its display
// link. One epoll set on the main thread holds a 60 Hz timerfd (a frame every
// FrameIntervalForTargetFrameRate ticks), a signalfd (SIGTERM and SIGINT quit, SIGUSR1 resigns,
// SIGUSR2 activates), the control channel and the task queue's eventfd. With a fixed frame time the
// timer is not used: each pass of the loop is one tick, so frames run back to back and a replay
// gives the same frames however fast the machine is.
struct HostOptions;

// Blocks the host's signals in the calling thread; call first in main, before any thread starts,
// so that every thread inherits the mask and only the signalfd sees them.
void BlockHostSignals();

// Starts the engine on the options' bundle (TarvoInitRuntime has run), runs frames until a quit,
// cleans up once and ends the process: status 0 when the first scene loaded and every output asked
// for was written, else 1. Returns only when the host cannot start (2 for a bad setting, replay file
// or control channel, 1 for an output folder that cannot be written or a loop that cannot be set
// up); fatal start-up errors of the engine end the process with status 1.
int RunLinuxHost(const HostOptions& options);

// The rendering API the host asks for: without EGL 0 (the null device); with it the first of the
// data's wanted APIs that EGL can make (2 OpenGL ES 2, 3 OpenGL ES 3), else 3. Metal (4) never
// exists here.
int SelectHostRenderingAPI(bool eglAvailable, const int* wanted = nullptr, int wantedCount = 0);
