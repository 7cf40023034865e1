// Which Medistar patient window is open, as plain C++ for the module's job.
#pragma once

#include <string>

#include "desktop/text.h"

// A patient window title: longer than 10 code units, "T" and a digit at the start,
// "MEDISTAR" in capitals somewhere.
bool IsPatientWindowTitle(const WideString& title);

// The title of the Medistar patient window in UTF-8, read once more after the search;
// "" when there is no such window or the second reading is no patient window title.
std::string ReadPatientWindowTitle();
