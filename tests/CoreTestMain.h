#pragma once

#include "support/CaseBound.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The main() of a test program without windows: one application object for the event loop the
// cases wait in, and no display platform at all.
inline int RunCoreTests(int argc, char** argv)
{
    CaseBound::StartupStep() = "the application's start";
    QCoreApplication application(argc, argv);
    CaseBound::StartupStep() = "the start of the cases";
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
