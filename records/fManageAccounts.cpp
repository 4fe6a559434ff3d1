#include "records/fManageAccounts.h"

// Placeholder until the managers are built: nothing to show yet.
bool ShowAccountManager(QWidget*, ManagerKind) { return false; }
