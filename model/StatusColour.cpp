#include "StatusColour.h"

std::optional<Rgb> fixedRgb(StatusColour colour)
{
    switch (colour) {
    case StatusColour::Red:
        return Rgb{255, 0, 0};
    case StatusColour::Green:
        return Rgb{0, 255, 0};
    case StatusColour::Yellow:
        return Rgb{255, 255, 128};
    case StatusColour::LightYellow:
        return Rgb{255, 255, 192};
    case StatusColour::ButtonFace:
        break;
    }
    return std::nullopt;
}
