/*
 * Holds the one shared set of window doors, created on first call.
 */
#include "ui/Doors.h"

WindowDoors& Doors()
{
    static WindowDoors doors;
    return doors;
}
