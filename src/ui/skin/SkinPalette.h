#pragma once
// The skin's colours for the widgets Qt draws itself: the desktop's file dialogs, message boxes,
// tool tips, the native controls of the entry dialog. Without it they would flash light over the
// dark windows.
#include <QtGui/QPalette>

class QApplication;

namespace qkal::ui {

// The dark palette (window, base, text, buttons, highlight, tool tips, disabled texts).
QPalette skinPalette();

// Makes it the application's palette and gives tool tips the same colours (they are separate
// top-level windows with their own palette). Call once after the QApplication exists.
void applySkinPalette(QApplication& app);

}  // namespace qkal::ui
