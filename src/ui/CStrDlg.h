#pragma once
// Transitional: the entry dialog's former name, kept until its last users move to EntryDialog.
#include "ui/EntryDialog.h"

namespace qkal::ui {
using CStrDlg = EntryDialog;
}  // namespace qkal::ui
