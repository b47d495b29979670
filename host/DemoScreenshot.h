#pragma once

class QWidget;

// For demonstrations without a display: when ZX_SCREENSHOT names a file, the first time the main
// window is shown a picture of it is written there a few seconds later (ZX_SCREENSHOT_DELAY_MS,
// default 3000), once live values have arrived.
class DemoScreenshot
{
public:
    // Arranges the picture for this window if the environment asks for one; only the first call acts.
    static void schedule(QWidget &window);
};
