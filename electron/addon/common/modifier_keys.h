// Letting go of the modifier keys that are down before keys are typed into another
// program: a Ctrl or Alt still down turns the next key into a shortcut.
#pragma once

// Sends a key-up for every Shift, Ctrl, Alt and Windows key that is down, in one
// SendInput call (none when no key is down). False when SendInput did not insert all of
// them or when any of those keys still reads as down afterwards.
bool ReleaseHeldModifiers();
