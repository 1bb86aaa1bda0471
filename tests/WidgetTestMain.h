#pragma once

#include "ControlReports.h"
#include "support/CaseBound.h"
#include "support/UnansweredModal.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main() of a widget test program: one QApplication for all cases, offscreen unless told
// otherwise (test discovery runs without the environment that ctest gives the cases).
inline int RunWidgetTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CaseBound::StartupStep() = "the application's start (its display, its accessibility bus)";
    QApplication app(argc, argv);
    CaseBound::StartupStep() = "the start of the cases";
    FailOnMissingControls();
    UnansweredModal::Install();
    return RUN_ALL_TESTS();
}
