#include "DialogTestSupport.h"
#include "dialogs/DlgHtmlTableInsert.h"
#include "support/ProcessWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>

using namespace DialogTest;

// The helpers below fail fatally inside a step on a modal dialog, each answered in its own way;
// the case starts this program again to run one of them and reads what it printed.
namespace
{
TEST(ModalStepFailure, DISABLED_InsideAnActionOnTheNextModalWindow)
{
    CDlgHtmlTableInsert dialog;
    WhenModal([] { FAIL() << "the step failed here"; });
    dialog.DoModal();
}

TEST(ModalStepFailure, DISABLED_InsideAStepOfAScript)
{
    CDlgHtmlTableInsert dialog;
    ModalScript script;
    script.Then(ModalWindows::AnyWindow, [](QWidget*) { FAIL() << "the step failed here"; }).Start();
    dialog.DoModal();
}

// A step that failed fatally returned where it failed, and the dialog it acted on stayed open
// until the case's bound, the case waiting on in the dialog's loop. It closes at once now: the
// case ends with the step's failure and nothing of its bound.
TEST(ModalStepFailure, ClosesTheDialogAndEndsTheCaseAtOnce)
{
    // The helper's bound ends long before this case's, and a helper left to its bound says so.
    constexpr std::chrono::seconds HelperTimeout{40};
    for (const char* helper : {"ModalStepFailure.DISABLED_InsideAnActionOnTheNextModalWindow",
                               "ModalStepFailure.DISABLED_InsideAStepOfAScript"})
    {
        SCOPED_TRACE(helper);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KV_CASE_STARTED"));
        environment.insert(QStringLiteral("KV_CASE_TIMEOUT"), QString::number(HelperTimeout.count()));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + QLatin1String(helper),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(WaitForEnd(program));
        const QString output = QString::fromLocal8Bit(program.readAll());
        EXPECT_EQ(program.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("the step failed here"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("bound"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("nobody answered"))) << output.toStdString();
    }
}
} // namespace
