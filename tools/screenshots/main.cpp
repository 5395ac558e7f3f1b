// The program with the screenshot tour: the pictures go to the folder named by
// TERVANOMYOB_SCREENSHOT_DIR (scripts/screenshots.sh sets it), and the program quits after them.

#include "Program.h"
#include "ScreenshotTour.h"

#include <QString>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    const QString folder = qEnvironmentVariable("TERVANOMYOB_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        std::fputs("tervanomyob-screenshots: TERVANOMYOB_SCREENSHOT_DIR names no folder\n", stderr);
        return 2;
    }
    std::unique_ptr<tervano::ScreenshotTour> tour;
    tervano::ProgramHooks hooks;
    hooks.beforeShow = [&tour, &folder](tervano::MainWindow& window,
                                        tervano::DialogUserInterface& ui) {
        tour = std::make_unique<tervano::ScreenshotTour>(window, ui, folder);
    };
    return tervano::runProgram(argc, argv, hooks);
}
