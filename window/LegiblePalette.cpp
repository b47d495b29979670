#include "LegiblePalette.h"

#include "model/TextContrast.h"

namespace {
Rgb rgbOf(const QColor &colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

void makeLegible(QPalette &palette, QPalette::ColorRole text, QPalette::ColorRole background)
{
    const Rgb legible = TextContrast::legibleOn(rgbOf(palette.color(QPalette::Disabled, text)),
                                                rgbOf(palette.color(QPalette::Disabled, background)));
    palette.setColor(QPalette::Disabled, text, QColor(legible.red, legible.green, legible.blue));
}
} // namespace

QPalette LegiblePalette::from(const QPalette &palette)
{
    QPalette legible = palette;
    // A disabled field is grey like the window around it, so it reads as a value to look at, not to edit.
    legible.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Disabled, QPalette::Window));
    makeLegible(legible, QPalette::Text, QPalette::Base);
    makeLegible(legible, QPalette::WindowText, QPalette::Window);
    makeLegible(legible, QPalette::ButtonText, QPalette::Button);
    // A selected line keeps its text colour on a selection colour dark enough for it (the contrast is
    // the same whichever of the two is moved).
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const Rgb selection = TextContrast::legibleOn(rgbOf(palette.color(group, QPalette::Highlight)),
                                                      rgbOf(palette.color(group, QPalette::HighlightedText)));
        legible.setColor(group, QPalette::Highlight, QColor(selection.red, selection.green, selection.blue));
    }
    return legible;
}

QPalette LegiblePalette::withButtonColour(const QPalette &palette, const QColor &colour)
{
    QPalette coloured = palette;
    coloured.setColor(QPalette::Button, colour);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const Rgb legible =
            TextContrast::legibleOn(rgbOf(palette.color(group, QPalette::ButtonText)), rgbOf(colour));
        coloured.setColor(group, QPalette::ButtonText, QColor(legible.red, legible.green, legible.blue));
    }
    return coloured;
}
