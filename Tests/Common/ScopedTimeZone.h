#pragma once
// Sets the process's time zone (TZ, a POSIX zone text such as "UTC0" or "XST-2") for one scope and
// puts the earlier setting back, an absent TZ staying absent.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedTimeZone
{
  public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* saved = std::getenv("TZ"))
            m_Saved = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_Saved)
            setenv("TZ", m_Saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> m_Saved;
};
