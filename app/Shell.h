#pragma once
#include <QString>

#include "settings/Files.h"

class QWidget;

bool OpenWebPage(const QString& address, bool askFirst);
bool LaunchDocument(const QString& path);

// A topic of the user guide (an anchor) in the browser.
void OpenHelpTopic(const QString& anchor);

void SaveFormPosition(QWidget* window, const QString& iniFile);
void RestoreFormPosition(QWidget* window, const QString& iniFile);
void KeepFormOnScreen(QWidget* window);
