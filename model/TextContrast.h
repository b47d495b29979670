#pragma once

#include "StatusColour.h"

// The contrast between text and its background, as the common accessibility rule measures it: the
// ratio of the relative luminances (each plus 0.05), from 1:1 to 21:1. Text is legible from 4.5:1.
class TextContrast
{
public:
    static constexpr double Legible = 4.5;

    // Relative luminance of an sRGB colour, 0 (black) to 1 (white).
    static double luminance(const Rgb &colour);
    // The contrast ratio of two colours, the lighter one first or not.
    static double ratio(const Rgb &a, const Rgb &b);
    // The text colour itself when it reaches the minimum on the background; otherwise the nearest colour
    // on the way from it towards black (on a light background) or white (on a dark one) that does, so
    // greyed text stays grey but readable.
    static Rgb legibleOn(const Rgb &text, const Rgb &background, double minimum = Legible);
};
