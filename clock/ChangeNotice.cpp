/*
 * Every window shares one instance, created on the first call.
 */
#include "clock/ChangeNotice.h"

TChangeNotice& TChangeNotice::Instance()
{
    static TChangeNotice notice;
    return notice;
}
