#pragma once
#include <functional>

#include "base/Prompt.h"
#include "settings/Localizer.h"

// The "Save changes?" question of a record window that is about to close or move on: true when it
// may (nothing unsaved, No, or Yes and the save worked); Cancel keeps it where it is.
inline bool MayLeaveUnsaved(bool unsaved, const std::function<bool()>& save)
{
    if (!unsaved)
        return true;
    switch (AskConfirmation(Translate(QStringLiteral("Save changes?")), Btn::Yes | Btn::No | Btn::Cancel)) {
    case Btn::Yes: return save();
    case Btn::No: return true;
    default: return false;
    }
}
