/*
 * Now() returns the installed provider's time when one is set, else the current local time;
 * Today() takes its date.
 */
#include "base/Clock.h"

namespace {
std::function<QDateTime()>& provider()
{
    static std::function<QDateTime()> p;
    return p;
}
}  // namespace

QDateTime Now()
{
    auto& p = provider();
    return p ? p() : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

void SetNowProvider(std::function<QDateTime()> p) { provider() = std::move(p); }
