#include <iostream>
#include <optional>

#include <QApplication>

#include "app/ApplicationSetup.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/EventGapProbe.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "common/Interruption.h"
#include "common/ProcessHardening.h"
#include "common/Terminal.h"

int main(int argc, char* argv[]) {
    common::hardenProcess();
    common::ignoreFileSizeSignal();
    if (argc > 1) common::attachToStartingConsole();  // what the command line prints reaches a Windows console
    if (const auto status = app::handleCommandLine({argv + 1, argv + argc}, std::cout, std::cerr)) return *status;
    app::prepareRuntimeDirectory();
    app::chooseEventDispatcher();
    common::installStopHandlers();
    std::optional<app::DisplayCheck> displayCheck(std::in_place, "remessa");
    QApplication application(argc, argv);
    displayCheck.reset();
    app::setUpApplication(application);
    // Only when a benchmark asks: how long the window goes without serving an event.
    const auto gapProbe = app::EventGapProbe::fromEnvironment();
    app::QtDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    return application.exec();
}
