#pragma once
#include <QDateTime>
#include <functional>

// The one source of "now". Tests replace it to punch at any hour without waiting.
QDateTime Now();
QDate Today();
void SetNowProvider(std::function<QDateTime()> provider);  // empty function restores the real clock
