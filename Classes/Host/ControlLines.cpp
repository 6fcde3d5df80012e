/*
 * Turns raw bytes into bounded control lines and replay text into tick-ordered events.
 * ControlLineBuffer carries an unfinished line from one Append to the next, while LoadReplayFile
 * reads a whole file and passes it to ParseReplayText. Live lines that are too long are dropped
 * and counted, whereas a replay is refused at its first bad line.
 */
#include "Classes/Host/ControlLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
bool IsBlank(char c)
{
    // Counting the carriage return as blank lets lines ending in CR LF parse like plain ones.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word.
std::string_view TakeWord(std::string_view& s)
{
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]))
        ++end;
    std::string_view word = s.substr(0, end);
    s = TrimBlanks(s.substr(end));
    return word;
}
} // namespace

bool ParseControlLine(std::string_view line, ControlLine& out)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() == '#')
        return false;
    // TakeWord also advances `line` past the word and its blanks, so "  tap 10  20 " gives "tap"
    // and "10  20"; inner blanks stay.
    out.command = std::string(TakeWord(line));
    out.arguments = std::string(line);
    return true;
}

void ControlLineBuffer::Append(const char* bytes, size_t size, std::vector<std::string>& lines)
{
    for (size_t i = 0; i < size; ++i)
    {
        const char c = bytes[i];
        if (c == '\n')
        {
            if (!m_Overlong)
                lines.push_back(m_Pending);
            m_Pending.clear();
            m_Overlong = false;
            continue;
        }
        if (m_Overlong)
            continue;
        // A line of exactly 4096 bytes is kept. Byte 4097 discards it and counts it once, and the
        // rest is skipped up to the line feed.
        if (m_Pending.size() >= kMaxControlLineLength)
        {
            m_Overlong = true;
            ++m_Dropped;
            m_Pending.clear();
            continue;
        }
        m_Pending.push_back(c);
    }
}

void ControlLineBuffer::Finish(std::vector<std::string>& lines)
{
    if (!m_Overlong && !m_Pending.empty())
        lines.push_back(m_Pending);
    m_Pending.clear();
    m_Overlong = false;
}

bool ParseReplayText(std::string_view text, std::vector<ReplayEvent>& out, std::string& error)
{
    out.clear();
    uint64_t lastTick = 0;
    size_t lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = TrimBlanks(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.size() > kMaxControlLineLength)
        {
            error = "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(kMaxControlLineLength) +
                    " bytes";
            return false;
        }
        const std::string tickText(TakeWord(line));
        char* tickEnd = nullptr;
        errno = 0;
        const unsigned long long tick = std::strtoull(tickText.c_str(), &tickEnd, 10);
        // strtoull alone would accept "-1" and wrap it, hence the first-digit test. "12x" fails on
        // the leftover text and a number beyond 64 bits on errno.
        if (tickText.empty() || tickText[0] < '0' || tickText[0] > '9' || errno != 0 || *tickEnd != '\0')
        {
            error = "line " + std::to_string(lineNumber) + " does not start with a tick number";
            return false;
        }
        ReplayEvent event{tick, {}, lineNumber};
        // Also fails when the rest is a comment: "5 # note" has a tick but no command.
        if (!ParseControlLine(line, event.line))
        {
            error = "line " + std::to_string(lineNumber) + " has no command";
            return false;
        }
        // Equal ticks pass, so several commands can share one tick in file order. On failure `out`
        // keeps the events parsed so far.
        if (tick < lastTick)
        {
            error = "line " + std::to_string(lineNumber) + " goes back to tick " + tickText;
            return false;
        }
        lastTick = tick;
        out.push_back(std::move(event));
    }
    return true;
}

bool LoadReplayFile(const char* path, std::vector<ReplayEvent>& out, std::string& error)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        error = std::string("cannot open '") + path + "'";
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        // Checked before appending, so the text never grows beyond the limit.
        if (text.size() + n > kMaxReplayFileSize)
        {
            tooLarge = true;
            break;
        }
        text.append(buffer, n);
    }
    // The error state must be read before fclose, which ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge || failed)
    {
        error = std::string("'") + path + (tooLarge ? "' is larger than 16 MiB" : "' cannot be read");
        return false;
    }
    if (!ParseReplayText(text, out, error))
    {
        error = std::string("'") + path + "': " + error;
        return false;
    }
    return true;
}
