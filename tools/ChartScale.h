#pragma once

// How the trend diagram lays a value range out: ticks at round values, and where a value outside the
// range an axis shows is drawn.
class ChartScale
{
public:
    ChartScale() = delete;

    // The distance of ticks at round values (1, 2, 2.5 or 5 times a power of ten) that puts at most
    // `most` intervals into a span, as few as that allows; 0 for a span that is not a positive number.
    static double tickInterval(double span, int most = 10);

    // Which edge of the range 0..maximum a value lies beyond.
    enum Edge { Inside, Above, Below };
    struct Clipped
    {
        double shown = 0; // the value, or the edge it lies beyond
        Edge edge = Inside;
        bool operator==(const Clipped &) const = default;
    };
    // A value outside 0..maximum is drawn at the edge it lies beyond, and marked there.
    static Clipped clip(double value, double maximum);
};
