#include "security/Secure.h"

#include "settings/Config.h"

TSecure* Secure = nullptr;

bool SecurityOn() { return Secure && Secure->Security; }

QString TSecure::FileName() const { return Config ? Config->DataPath + QStringLiteral("hourvane.sec") : QString(); }

void TSecure::CheckSecurityFile() {}
void TSecure::RefreshSecurity() {}
void TSecure::UpdateSecurity() {}
