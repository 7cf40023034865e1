// Whether input from this process can reach the user's desktop at all: while the session
// is locked or a security prompt shows, the desktop that receives input is another one,
// and Windows refuses synthesized input with access denied.
#pragma once

// True when the input desktop is not the calling thread's desktop (names compared without
// regard to case) or cannot be opened. False when they are the same, and when the
// question cannot be asked otherwise. The desktop opened for it is closed again.
bool InputDesktopDiffers();
