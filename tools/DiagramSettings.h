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
    // The flow unit Y1 was typed in ("0" l/s, "1" m³/h, "2" cfm), stored beside it, so that a range kept
    // in one unit comes back as the same flow when the plug-in shows another.
    static QString y1UnitKey() { return QStringLiteral("Y1unit"); }
    // The stored Y1 text as it reads in the flow unit shown: converted (a whole number, ties to even)
    // when it was stored in another unit, else as stored. Files without the unit read as before.
    static QString y1InUnit(const QString &stored, const QString &storedUnit, qint16 flowUnit);

    // The flow axis's caption: "volume flow [l/s]" in l/s, the unit alone ("[m³/h]", "[cfm]") in the
    // others, nothing for a unit without a name.
    static QString flowAxisCaption(qint16 flowUnit);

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
