#pragma once

class QWidget;

// Row height of the account rows of the clock and the Add Hours window.
constexpr int AccountRowHeight = 40;

// Closes the gap of a hidden row in a window whose controls sit at fixed places: every
// control placed directly on frm whose top is below iBelowHeight moves up one row, and the
// framing box sp becomes one row shorter. Warns when frm is missing.
void MoveControlsUp(int iBelowHeight, QWidget* sp, QWidget* frm);
