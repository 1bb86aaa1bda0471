#pragma once

#include <Qt>

// Where an item of a list, tree or combo box keeps the number the program attaches to it.
constexpr int ItemDataRole = Qt::UserRole;
