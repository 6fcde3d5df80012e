#pragma once
// An axis-aligned rectangle: corner (x, y), width and height.

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
};

// Insets of a rectangle's four edges (a GUI element's border, margin, padding).
struct RectOffsetValue
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
