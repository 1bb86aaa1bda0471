#pragma once

#include <sys/types.h>

#include <chrono>

// The stacks of a program the case started, its threads' through eu-stack, printed on standard
// error where ctest shows them, within the time allowed: for a step that ends because the program
// stands still where the case needs it to act (tests/CaseWatch.cpp, which takes them at the
// case's bound too).
namespace ProgramStacks
{
void Print(pid_t program, std::chrono::milliseconds allowed);
} // namespace ProgramStacks
