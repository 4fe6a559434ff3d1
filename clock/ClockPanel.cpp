#include "clock/ClockPanel.h"

#include <QIcon>

#include "app/Icons.h"

#include "app/fMain.h"

TClockPanel::TClockPanel(TfrmMain* frame) : QWidget(frame) { setObjectName(QStringLiteral("pnlClock")); }

void TClockPanel::BuildMenus(QMenu*, QMenu*) {}
void TClockPanel::BuildRecentAccountsMenu() {}
void TClockPanel::RestoreClock() {}
void TClockPanel::RefreshControls() {}
void TClockPanel::PunchInOnStart() {}
void TClockPanel::LoadComments() {}
void TClockPanel::StopTimers() {}
void TClockPanel::SaveSelection() {}
bool TClockPanel::IsPunchedIn() const { return false; }
void TClockPanel::SwitchProject(const QString&) {}
void TClockPanel::QuietPunchOut(bool) {}
QIcon TClockPanel::TrayIconForState() const { return ClockIcon(false); }
