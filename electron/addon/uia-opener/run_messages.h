// The messages that more than one step of an openPatient run gives.
#pragma once

// The user asked for this patient long ago (x.concept or the call ahead of this one hung):
// by now another patient may be on the screen and in the user's mind.
constexpr char kStale[] = "x.concept did not respond in time - the patient was not opened";
constexpr char kUnidentified[] =
    "x.concept's window could not be identified - no key or click was sent";
// Keys or an activation sent to a hung window wait in its queue and act when it recovers,
// by then perhaps on another patient.
constexpr char kNotResponding[] = "x.concept is not responding - nothing was searched";
