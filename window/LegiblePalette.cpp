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
    return legible;
}
