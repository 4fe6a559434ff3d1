#pragma once
#include <QString>
#include <functional>

// Whether logins are required, and what the logged-in level may do. The security switch
// (above the data) says whether security is on; everything below asks here.
void SetSecuritySwitch(std::function<bool()> isOn);

// Security is on: the level gates of the other windows apply.
bool SecurityOn();

// Why the security switch forbids using the data folder just loaded (the start says it and
// ends); empty when nothing does.
void SetSecurityRefusal(std::function<QString()> reason);
QString SecurityRefusal();

// Level gates for other windows. With security off they never restrict.
bool GateAdmin();            // may do what only an administrator may
bool GateAdminOrManager();   // may do what an administrator or a manager may
bool GateReports();          // may open reports: an administrator, or anyone when UsersViewReports is on
bool RestrictedAsUser();     // security on and the login is a user
bool RestrictedAsManager();  // security on and the login is a manager
bool RestrictedNotAdmin();   // security on and the login is no administrator
