#pragma once
// Names code addresses for stack traces: "Function (File.cpp:12)" from the executable's symbol
// table and line records (libdw), "(in libname.so)" when a library has no symbol for it. Never an
// address: the same trace reads the same on every run, whatever the load addresses.
#include <string>

// One line per frame, frames[skip] first. The addresses are return addresses (as backtrace()
// gives them): each names its call site.
std::string DescribeStackFrames(void* const* frames, int count, int skip);

// Lets go of the modules' symbol and line records (the next new address reads them again); the
// names already made stay. Run at exit, before the leak check reads every block still held.
void ReleaseStackFrameSymbols();
