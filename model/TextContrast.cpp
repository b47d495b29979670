#include "TextContrast.h"

#include <cmath>

namespace {
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Rgb mix(const Rgb &from, const Rgb &to, double t)
{
    auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}
} // namespace

double TextContrast::luminance(const Rgb &colour)
{
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double TextContrast::ratio(const Rgb &a, const Rgb &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb TextContrast::legibleOn(const Rgb &text, const Rgb &background, double minimum)
{
    if (ratio(text, background) >= minimum)
        return text;
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    // Towards the end of the scale that lies farther from the background.
    const Rgb target = ratio(black, background) >= ratio(white, background) ? black : white;
    for (int step = 1; step <= 20; ++step) {
        const Rgb candidate = mix(text, target, step / 20.0);
        if (ratio(candidate, background) >= minimum)
            return candidate;
    }
    return target;
}
