#pragma once

// Makes the records that travel through queued signals known to Qt by name, each also under
// its name followed by "&". Called once at start-up.
void registerMetaTypes();
