#pragma once
// Transitional: the level display's former name, kept until its last users move to LevelOsd.
#include "ui/LevelOsd.h"

namespace qkal::ui {
using CDispDlg = LevelOsd;
}  // namespace qkal::ui
