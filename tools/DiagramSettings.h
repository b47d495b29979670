#pragma once

#include <QString>
#include <QStringList>

// The four settings of the trend diagram: their keys and defaults in the INI file (section "diagramm"),
// how their texts read as numbers, and the limits the change handlers apply.
class DiagramSettings
{
public:
    static constexpr int MinInterval = 200;  // ms, "plots every:" while typing
    static constexpr int MaxInterval = 3600; // ms
    static constexpr int LoadFloor = 100;    // ms, the least interval a stored setting gives
    static constexpr double MinPoints = 100; // "X:"
    static constexpr double MaxPoints = 1000;

    static QString section() { return QStringLiteral("diagramm"); }
    // Keys "plot", "X", "Y1", "Y2" and their defaults "500", "500", "220", "1.1", in text box order.
    static QStringList keys();
    static QStringList defaults();

    struct Interval
    {
        int ms = 0;
        bool red = false; // the text is out of range
        bool operator==(const Interval &) const = default;
    };
    // A change of "plots every:": 200..3600 is taken (rounded, halves to even) in normal text; a number
    // outside gives the nearest limit and red text.
    static Interval plotsEveryChanged(const QString &text);
    // The interval after loading the stored setting: the number (rounded) when it is at least 100,
    // else 100; the change limits do not apply here.
    static int intervalAtLoad(const QString &text);

    struct Points
    {
        double points = 0;
        bool red = false;
        bool operator==(const Points &) const = default;
    };
    // A change of "X:": 100..1000 is taken in normal text; outside gives the nearest limit, red.
    static Points xChanged(const QString &text);

    // Upper end of the volume-flow axis (Y1) and of the velocity axis (Y2; the first "," counts as ".").
    // No limits; a text without a number reads as 0.
    static double y1Maximum(const QString &text);
    static double y2Maximum(const QString &text);
};
