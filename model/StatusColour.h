#pragma once

#include <optional>

// Colours of the live status lamps and blinking labels. The button face is the system colour, which the
// widget takes from its palette; the others are fixed.
enum class StatusColour {
    Red,         // a fault or an alarm: 255,0,0
    Green,       // no fault, no alarm: 0,255,0
    Yellow,      // a lamp before its first value: 255,255,128
    LightYellow, // a blinking label while lit: 255,255,192
    ButtonFace,  // a blinking label while dark, mode labels not lit
};

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb &) const = default;
};

// The fixed colour, or std::nullopt for the system's button face.
std::optional<Rgb> fixedRgb(StatusColour colour);
