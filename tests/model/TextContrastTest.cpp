/*
 * Checks TextContrast against colour pairs with known contrast ratios, then checks that legibleOn
 * leaves text that already reads well unchanged and otherwise moves grey text toward the far end
 * of the scale until it reaches the Legible ratio. Each check on a legibleOn result measures it
 * with ratio.
 */
#include "model/TextContrast.h"

#include <gtest/gtest.h>

namespace {
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};
} // namespace

TEST(TextContrast, RatiosOfKnownPairs)
{
    struct Case
    {
        Rgb a;
        Rgb b;
        double ratio;
    };
    // Black and white appear in both orders, so ratio must give the same value whichever colour
    // comes first.
    const Case cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kBlack, 21.0},
        {kWhite, kWhite, 1.0},
        // Light grey text on white, as a toolkit draws disabled text by default.
        {{190, 190, 190}, kWhite, 1.86},
        {{118, 118, 118}, kWhite, 4.54},
        {{80, 80, 80}, {240, 240, 240}, 7.07},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TextContrast::ratio(c.a, c.b), c.ratio, 0.01)
            << c.a.red << "," << c.a.green << "," << c.a.blue << " on " << c.b.red;
}

TEST(TextContrast, LegibleKeepsReadableTextAndDarkensOrLightensTheRest)
{
    const Rgb readable{60, 60, 60};
    EXPECT_EQ(TextContrast::legibleOn(readable, kWhite), readable);

    const Rgb lightGrey{190, 190, 190};
    // The grey text is tried on three light backgrounds.
    for (const Rgb background : {kWhite, Rgb{240, 240, 240}, Rgb{212, 208, 200}}) {
        const Rgb text = TextContrast::legibleOn(lightGrey, background);
        EXPECT_GE(TextContrast::ratio(text, background), TextContrast::Legible);
        EXPECT_LT(text.red, lightGrey.red) << "darker on a light background";
        EXPECT_GT(text.red, 0) << "still grey, not black";
        EXPECT_EQ(text.red, text.green);
    }
    // Dark grey text on a darker background must become lighter, not darker.
    const Rgb onDark = TextContrast::legibleOn(Rgb{90, 90, 90}, Rgb{40, 40, 40});
    EXPECT_GE(TextContrast::ratio(onDark, Rgb{40, 40, 40}), TextContrast::Legible);
    EXPECT_GT(onDark.red, 90) << "lighter on a dark background";
}
