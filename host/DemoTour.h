#pragma once

class fMain;

// What the demo does by itself once the main window has gone live, when the environment asks for it:
// - ZX_DEMO_SAVE=<n> saves the snapshot of Save button n (0 "Vmax" .. 3) ZX_DEMO_SAVE_DELAY_MS later
//   (default 2000), as a technician who answered Yes would, and says where the file is;
// - with ZX_DEMO_COMPARE set as well, a second after that save it raises "volume flow max :" by 20 in
//   the unit shown and applies it, and ZX_DEMO_COMPARE_DELAY_MS (default 6000) after the save it opens
//   the comparison of that snapshot with the device; ZX_SCREENSHOT_COMPARE=<file> writes its picture;
// - ZX_SCREENSHOT_TOOLS=<folder> opens the trend diagram with 200 ms, 300 points and a flow axis to 400
//   l/s and starts it,
//   and after ZX_SCREENSHOT_TOOLS_SECONDS (default 60) writes diagram.png, then opens the lens and
//   the about box and writes lens.png and about.png into the folder (the README's pictures).
class DemoTour
{
public:
    // Arranges the tour for this window; only the first call acts.
    static void schedule(fMain &window);
};
