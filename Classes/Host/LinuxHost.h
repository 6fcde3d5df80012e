#pragma once
// The Linux host: the platform's run loop around the application controller (Classes/App). One
// epoll set on the main thread holds a 60 Hz timerfd (the display's refresh ticks, which drive the
// controller's display link), a signalfd (SIGTERM and SIGINT terminate, SIGUSR1 resigns, SIGUSR2
// activates), the control channel and the task queue's eventfd. With a fixed frame time the
// timer is not used: each pass of the loop is one tick, so frames run back to back and a replay
// gives the same frames however fast the machine is.
struct HostOptions;

// Installs the SIGTERM/SIGINT handlers that only ask the loop to quit (a signal that a thread
// suspended by the collector takes still quits cleanly) and blocks the host's signals in the
// calling thread; call first in main, before any thread starts, so that every thread inherits the
// mask and the signalfd sees the rest.
void PrepareHostSignals();

// Starts the engine on the options' bundle (TarvoInitRuntime has run), runs frames until a quit,
// cleans up once and ends the process: status 0 when the first scene loaded and every output asked
// for was written, else 1. Returns only when the host cannot start (2 for a bad setting, replay file
// or control channel, 1 for an output folder that cannot be written or a loop that cannot be set
// up); fatal start-up errors of the engine end the process with status 1.
int RunLinuxHost(const HostOptions& options);
