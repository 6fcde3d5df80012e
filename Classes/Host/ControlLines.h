#pragma once
// Control lines of the Linux host (from a FIFO, standard input or a replay file): "<command>
// [arguments]". The bytes come from outside: lines are bounded, malformed replay files refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ControlLine
{
    std::string command;
    std::string arguments;
};

// Longest accepted control line (without its line feed); longer lines are dropped.
constexpr size_t kMaxControlLineLength = 4096;
// Largest replay file read.
constexpr size_t kMaxReplayFileSize = 16u << 20;

// Trims blanks; false for an empty line or a comment ('#').
bool ParseControlLine(std::string_view line, ControlLine& out);

// Cuts a byte stream into lines; a line longer than kMaxControlLineLength is dropped whole
// (DroppedLineCount counts them).
class ControlLineBuffer
{
  public:
    void Append(const char* bytes, size_t size, std::vector<std::string>& lines);
    // The unterminated rest at end of stream, as a last line (when not empty and not dropped).
    void Finish(std::vector<std::string>& lines);
    size_t DroppedLineCount() const { return m_Dropped; }

  private:
    std::string m_Pending;
    bool m_Overlong = false;
    size_t m_Dropped = 0;
};

struct ReplayEvent
{
    uint64_t tick; // host tick (60 Hz) at which the line is run
    ControlLine line;
    size_t lineNumber = 0; // in the file, for errors found after the parse
};

// "<tick> <command> [arguments]" per line, ticks never decreasing. False with `error` (naming the
// line) for an unreadable or oversized file, a line without a tick or command, or a tick that goes back.
bool LoadReplayFile(const char* path, std::vector<ReplayEvent>& out, std::string& error);
bool ParseReplayText(std::string_view text, std::vector<ReplayEvent>& out, std::string& error);
