#pragma once

// Installs the process-wide message handler. Debug records are off by default (INFO and above
// show); QT_LOGGING_RULES, QT_LOGGING_CONF or a qtlogging.ini turn them on per category
// ("kestrova.<area>.debug=true"). DEBUG, INFO and WARNING go to the developer log (stdout),
// CRITICAL and FATAL to the error console (stderr).
void installKestrovaMessageHandler();
