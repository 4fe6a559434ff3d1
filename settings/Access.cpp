/*
 * Keeps two process-wide callbacks for the security switch and the refusal text, each in a
 * function-local static so it exists before first use. An unset callback reads as off or empty.
 * The gates combine SecurityOn with the level held in Config.
 */
#include "settings/Access.h"

#include "settings/Config.h"

namespace {
std::function<bool()>& switchReader()
{
    static std::function<bool()> f;
    return f;
}
std::function<QString()>& refusalReader()
{
    static std::function<QString()> f;
    return f;
}
}  // namespace

void SetSecuritySwitch(std::function<bool()> isOn) { switchReader() = std::move(isOn); }

void SetSecurityRefusal(std::function<QString()> reason) { refusalReader() = std::move(reason); }

QString SecurityRefusal() { return refusalReader() ? refusalReader()() : QString(); }

bool SecurityOn() { return switchReader() && switchReader()(); }

bool RestrictedAsUser() { return SecurityOn() && Config && Config->IsUser(); }
bool RestrictedAsManager() { return SecurityOn() && Config && Config->IsManager(); }
// With no Config, this gate restricts while the user and manager tests do not.
bool RestrictedNotAdmin() { return SecurityOn() && (!Config || Config->IsNotAdmin()); }
bool GateAdmin() { return !RestrictedNotAdmin(); }
bool GateReports() { return GateAdmin() || (Config && Config->UsersViewReports); }
bool GateAdminOrManager() { return !SecurityOn() || (Config && (Config->IsAdmin() || Config->IsManager())); }
