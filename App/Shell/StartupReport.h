#pragma once

struct ProcessEntrySeams;

// A test-only report of the start-up, off unless the environment names its file
// ("LUMORA_STARTUP_REPORT"): one line for each dialog and the main window shown, then the
// count of devices online and face servers logged in whenever it changes, and the alarms the
// home page's status bar counted with the alarm pop-up's state whenever they change. With
// "LUMORA_STARTUP_ACCOUNT" (name:password) it also confirms that first account in the
// first-run dialog and presses Login; the program ends when "<report>.quit" appears.
// Returns false, changing nothing, when the report is off.
bool installStartupReport(ProcessEntrySeams &seams);
