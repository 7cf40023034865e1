// Making x.concept show a patient, as a user would with mouse and keyboard.
#pragma once

#include <string>

#include "desktop/failure.h"
#include "desktop/text.h"

// The longest a run takes while x.concept answers: the time limits of the waits on the
// longest path and the fixed pauses.
ULONGLONG LongestOpenPatientWorkflowMs();

// Runs inside the job's apartment. Returns nothing on success, else the failure of the
// first step that failed. Everything it acquires is released before it returns. Nothing is
// written or activated once the tick count is past deadline.
StepResult OpenPatientWorkflow(const WideString& windowTitlePrefix,
                                const WideString& patientNumber, ULONGLONG deadline);
