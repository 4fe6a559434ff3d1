// A module is made whole from its library; this file gives the target a source of its own.
