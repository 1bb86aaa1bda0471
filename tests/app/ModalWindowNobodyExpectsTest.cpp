#include "app/DlgMessageBox.h"
#include "platform/ui/SystemMessageBox.h"
#include "support/CaseBound.h"
#include "support/ModalScript.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
const QString PlantedText = QStringLiteral("The planted question nobody asked for");

struct PlantedBox
{
    const char* name;
    QString title;
    // The button a person who expects the box clicks.
    QString answer;
    // Shows the box and returns once it closed.
    std::function<void()> show;
};

const PlantedBox Boxes[] = {
    {"the program's own box", QStringLiteral("Fennick"), QStringLiteral("No"),
     []
     {
         CDlgMessageBox box;
         box.m_text = PlantedText;
         box.m_type = MB_YESNO | MB_ICONQUESTION;
         box.DoModal();
     }},
    {"Qt's box", QStringLiteral("Planted"), QStringLiteral("OK"),
     [] { MessageBox(nullptr, PlantedText, QStringLiteral("Planted"), MB_OK | MB_ICONERROR); }},
};
} // namespace

// A message box that comes while nothing of the case waits for one fails the case as it shows,
// naming its title and text, and closes: the step that showed it returns long before the case's
// bound, and the failure is fatal, so that the case's next wait ends at once.
TEST(ModalWindowNobodyExpects, FailsTheCaseAsItShowsWithItsTitleAndText)
{
    for (const PlantedBox& planted : Boxes)
    {
        SCOPED_TRACE(planted.name);
        testing::TestPartResultArray failures;
        bool returnedWithinTheBound = false;
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            planted.show();
            returnedWithinTheBound = CaseBound::RemainingMs() > 0;
        }
        EXPECT_TRUE(returnedWithinTheBound) << "the box stayed until the case's bound";
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find("did not expect"), std::string::npos) << message;
        EXPECT_NE(message.find('"' + planted.title.toStdString() + '"'), std::string::npos) << message;
        EXPECT_NE(message.find(PlantedText.toStdString()), std::string::npos) << message;
    }
}

// The same box, awaited by a step of the case, is answered as the step says and fails nothing.
TEST(ModalWindowNobodyExpects, ABoxAStepWaitsForIsAnswered)
{
    for (const PlantedBox& planted : Boxes)
    {
        SCOPED_TRACE(planted.name);
        testing::TestPartResultArray failures;
        ModalScript answers;
        answers.Box(planted.answer).Start();
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            planted.show();
        }
        EXPECT_EQ(failures.size(), 0);
        EXPECT_TRUE(answers.Finished());
        EXPECT_EQ(answers.boxTexts, QStringList{PlantedText});
    }
}
