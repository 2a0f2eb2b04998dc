#pragma once
// Transitional: the option pop-up's former name, kept until its last users move to OptionPopup.
#include "ui/OptionPopup.h"

namespace qkal::ui {
using OptionDlg = OptionPopup;
}  // namespace qkal::ui
