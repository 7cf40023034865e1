// Types of title-probe.node, the object that require() of the module returns.

/**
 * The whole title of the Medistar window that shows a patient (longer than 10
 * characters, starting with "T" and a digit, containing "MEDISTAR"), or `null` when no
 * such window is open or its title, read again after the search, no longer has that
 * shape. Never rejects.
 */
export function getOpenedWindowTitle(): Promise<string | null>;
