#pragma once

// Installs the process-wide message handler: records below INFO are dropped, INFO and
// WARNING go to the developer log (stdout), CRITICAL and FATAL to the error console (stderr).
void installKestrovaMessageHandler();
