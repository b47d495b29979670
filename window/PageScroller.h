#pragma once

#include <QScrollArea>

// A page of the device window inside a scroll area. It asks for the page's full size, so the window
// keeps its natural size wherever the screen allows; where the window has to be smaller than that, the
// page scrolls instead of being cut.
class PageScroller : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScroller(QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return widget(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
