// Making x.concept show a patient, as a user would with mouse and keyboard.
#pragma once

#include <string>

#include "desktop/failure.h"
#include "desktop/text.h"
#include "uia-opener/workflow_timing.h"

// Runs inside the job's apartment. Returns nothing on success, else the failure of the
// first step that failed. Everything it acquires is released before it returns. Nothing is
// written or activated once the tick count is past deadline.
StepResult OpenPatientWorkflow(const WideString& windowTitlePrefix,
                                const WideString& patientNumber, ULONGLONG deadline);
