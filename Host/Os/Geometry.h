#pragma once
// Integer rectangles of the windowing layer and the letterbox that fits a back buffer into a window.

namespace Host::Os {

// A rectangle in pixels: top-left corner and size.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// The largest rectangle of the source's aspect that fits, centred, into a target of the given size
// (bars on two sides). Degenerate sizes give an empty rectangle.
Rect Letterbox(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// Maps a point of the target (window pixels) into the source (back buffer pixels) through the
// letterbox; points on the bars are clamped to the nearest edge of the back buffer.
void TargetToSource(const Rect& box, int sourceWidth, int sourceHeight, int x, int y, int& outX, int& outY);

} // namespace Host::Os
