// The modifier keys before keys are typed into another program: a Ctrl or Alt still down
// turns the next key into a shortcut.
#pragma once

// Whether any Shift, Ctrl, Alt or Windows key reads as down at this moment
// (GetAsyncKeyState), generic and side-specific codes alike. Asked right before each key
// that goes to another program: the user may press one at any time during the call.
bool AnyModifierDown();

// Sends a key-up for every Shift, Ctrl, Alt and Windows key that is down, in one
// SendInput call (none when no key is down). False when SendInput did not insert all of
// them or when any of those keys still reads as down afterwards.
bool ReleaseHeldModifiers();
