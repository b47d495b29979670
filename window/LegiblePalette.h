#pragma once

#include <QPalette>

// The device window draws display-only values as disabled text. Toolkit palettes draw disabled text
// light grey on white, which is hard to read; this palette keeps it grey but dark enough, on a light
// grey field, so every disabled text reaches the legible contrast (TextContrast::Legible).
class LegiblePalette
{
public:
    // The given palette with its disabled text, window text and button text made legible, disabled text
    // fields given the window's background, and the selection colour dark enough for selected text.
    static QPalette from(const QPalette &palette);
    // The palette of a button painted in `colour` (the Save buttons' light red and light green): its text,
    // also disabled, legible on that colour.
    static QPalette withButtonColour(const QPalette &palette, const QColor &colour);
};
