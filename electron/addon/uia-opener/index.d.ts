// Types of uia-opener.node, the object that require() of the module returns.

/**
 * Makes x.concept show a patient through UI Automation: finds the visible top-level
 * window whose title begins with `windowTitlePrefix` (A to Z compared without regard to
 * case), brings it to the front, opens the patient search, writes `patientNumber` into
 * the number field, starts the search and confirms the result.
 *
 * Calls run one at a time in the order they were made. Resolves once the confirm button
 * has been activated; rejects with an `Error` whose message tells the user which step
 * failed.
 *
 * @throws {TypeError} when `windowTitlePrefix` or `patientNumber` is not a string.
 */
export function openPatient(windowTitlePrefix: string, patientNumber: string): Promise<undefined>;
