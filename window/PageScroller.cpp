#include "PageScroller.h"

#include <QScrollBar>

PageScroller::PageScroller(QWidget *page, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The tab page's own ground shows through, as around a page without a scroll area.
    viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    setWidget(page);
}

QSize PageScroller::sizeHint() const
{
    // QScrollArea caps its hint at a few dozen lines of text; a page asks for all it needs.
    const QWidget *content = widget();
    return content ? content->sizeHint().expandedTo(content->minimumSizeHint()) : QScrollArea::sizeHint();
}

QSize PageScroller::minimumSizeHint() const
{
    // Room for the scroll bars and a little of the page; the rest scrolls.
    const int bar = verticalScrollBar()->sizeHint().width();
    return {4 * bar, 4 * bar};
}
