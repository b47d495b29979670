#pragma once

class QWidget;

// For demonstrations without a display: when ZX_SCREENSHOT names a file, the first time the main
// window is shown a picture of it is written there a few seconds later (ZX_SCREENSHOT_DELAY_MS,
// default 3000), once live values have arrived. When ZX_SCREENSHOT_PAGES names a folder, a picture
// of every page of the window is written there as page-<n>.png at the same moment (the pictures of
// the README are taken this way from the demo).
class DemoScreenshot
{
public:
    // Arranges the picture for this window if the environment asks for one; only the first call acts.
    static void schedule(QWidget &window);
};
