#pragma once
#include <QMessageBox>

#include "base/Prompt.h"

// Shows the rules' messages and questions as message boxes and input dialogs.
void InstallMessageBoxes();
