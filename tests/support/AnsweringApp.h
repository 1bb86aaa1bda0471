#pragma once

#include "platform/ui/WinApp.h"

#include <QList>
#include <QStringList>

#include <deque>

// An application object with its message boxes answered at once instead of shown: keeps each
// box's text and type, and answers from the queue of answers, then with the usual answer.
// Application is the program's own application class when a test needs its start-up work.
template <typename Application> class AnsweringProgram : public Application
{
public:
    explicit AnsweringProgram(int usual = IDOK) : usualAnswer(usual) {}

    int DoMessageBox(const QString& prompt, UINT type, UINT) override
    {
        messages << prompt;
        types << type;
        if (answers.empty())
            return usualAnswer;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList messages;
    QList<UINT> types;
    std::deque<int> answers;
    int usualAnswer;
};

using AnsweringApp = AnsweringProgram<CWinApp>;
