#pragma once
#include <QString>
#include <QStringList>

// The tips of the tips window: one a line in the shipped "Tips.txt", in English. Each tip is a
// message of the language file, so a translator finds them with the other messages.

// The shipped file: AppPath, or the install's share/hourvane/ copy when AppPath has none.
QString ShippedTipsFile();
// Its tips in file order; blank lines and lines starting with "#" are left out. Empty when the
// file is missing.
QStringList ShippedTips();
// A tip's 1-based number brought into 1..count, counting on past either end (0 is the last).
int WrapTipNumber(int number, int count);
