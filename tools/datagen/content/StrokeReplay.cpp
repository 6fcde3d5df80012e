/*
 * Turns finger paths in space into timed lines of touch text. Around and Along build the path
 * functions; WriteStrokes samples them frame by frame and projects each point. The text is
 * gathered in memory and written in one go.
 */
#include "tools/datagen/content/StrokeReplay.h"

#include "tools/datagen/content/PlaythroughObjects.h"

#include <cmath>
#include <cstdio>

namespace Playthrough
{
std::function<Vector3f(float)> Around(Vector3f pivot, float from, float to, float radius)
{
    // Captured by value, since the returned function outlives these parameters.
    return [=](float f)
    {
        const float a = (from + (to - from) * f) * 3.14159265f / 180.0f;
        return pivot + Vector3f(std::cos(a), std::sin(a), 0.0f) * radius;
    };
}

std::function<Vector3f(float)> Along(Vector3f from, Vector3f to)
{
    return [=](float f) { return from + (to - from) * f; };
}

bool WriteStrokes(const FixedCamera& camera, const std::vector<Stroke>& strokes, int width, int height,
                  const std::string& path, std::string& error)
{
    std::string lines;
    int id = 1;
    for (const Stroke& s : strokes)
    {
        // Both ends are sampled: first 10 and frames 4 give "began" at frame 10, "moved" at 11 to
        // 14 and "ended" at 15, on the last point.
        for (int i = 0; i <= s.frames; ++i)
        {
            Point p;
            if (!Project(camera, s.at(float(i) / float(s.frames)), float(width), float(height), p))
            {
                error = "a finger point is behind the camera";
                return false;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%d touch %d %s %.0f %.0f\n", (s.first + i) * kDefaultTicksPerFrame, id,
                          i == 0 ? "began" : "moved", p.x, p.y);
            lines += line;
            if (i == s.frames)
            {
                std::snprintf(line, sizeof line, "%d touch %d ended %.0f %.0f\n",
                              (s.first + i + 1) * kDefaultTicksPerFrame, id, p.x, p.y);
                lines += line;
            }
        }
        ++id;
    }
    // Opened only after every point has projected, so a failed projection leaves an existing file
    // untouched.
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    // fclose comes first so that a short write still closes the file; its own failure counts too,
    // as buffered data may be flushed only then.
    if ((f != nullptr && std::fclose(f) != 0) || !written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace Playthrough
