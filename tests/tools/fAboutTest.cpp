// The about box: its look, the "close" link with its hover rule, Enter and Esc without a visible button.
#include "tools/fAbout.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A move with no button pressed is sent straight to the widget at its centre. The hover handling
// reacts without the real cursor moving.
void moveOver(QWidget *widget)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(widget->width() / 2, widget->height() / 2),
                     widget->mapToGlobal(QPointF(widget->width() / 2, widget->height() / 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
} // namespace

TEST(fAbout, LooksAsTheBoxShould)
{
    fAbout about;
    EXPECT_EQ(about.Label1()->text(), QStringLiteral("Quorvalent"));
    EXPECT_EQ(about.Label1()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(about.Label1()->alignment().testFlag(Qt::AlignRight));
    EXPECT_DOUBLE_EQ(about.Label1()->font().pointSizeF(), 13.8);
    EXPECT_EQ(about.lblClose()->text(), QStringLiteral("close"));
    EXPECT_EQ(about.lblClose()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(about.lblClose()->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_FALSE(about.lbl_info()->text().isEmpty());
    // Without a title bar or close button, the keys and the "close" label are the only ways out.
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(about.cmd_Close()->isDefault());
    // cmd_Close is the default button but lies past the right edge. Enter therefore triggers it
    // while it stays out of sight.
    EXPECT_GE(about.cmd_Close()->geometry().left(), about.width()) << "beyond the right edge";

    // The picture: white below, a dark band behind the white maker's name.
    const QImage picture = fAbout::backgroundPicture(about.size());
    // (4, height - 4) is near the bottom-left corner. (width - 10, 10) is near the top-right,
    // where the name band lies.
    EXPECT_EQ(picture.pixelColor(4, about.height() - 4), QColor(Qt::white));
    const QColor band = picture.pixelColor(about.width() - 10, 10);
    EXPECT_LT(band.lightness(), 128);
}

TEST(fAbout, EnterAndEscCloseTheBox)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Each key gets a fresh box, since one that is closed cannot be closed again.
        fAbout about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible());
    }
}

TEST(fAbout, TheLinkStaysLitUntilTheMouseIsOverTheBoxOrTheInfo)
{
    fAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_FALSE(about.linkHighlighted());
    moveOver(about.lblClose());
    EXPECT_TRUE(about.linkHighlighted());
    EXPECT_TRUE(about.lblClose()->font().bold());
    EXPECT_TRUE(about.lblClose()->font().underline());
    // The highlight is set over the link and survives a move over Label1. Only a move over
    // lbl_info or over the box itself clears it.
    moveOver(about.Label1());
    EXPECT_TRUE(about.linkHighlighted()) << "the maker's name does not put it back";
    moveOver(about.lbl_info());
    EXPECT_FALSE(about.linkHighlighted());
    moveOver(about.lblClose());
    moveOver(&about);
    EXPECT_FALSE(about.linkHighlighted());

    // A click on the label closes the box, as the hidden button does.
    QTest::mouseClick(about.lblClose(), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}
