/*
 * Defines the log category for commands; debug messages are off by default.
 */
#include "command.h"

Q_LOGGING_CATEGORY(lcCommands, "kestrova.commands", QtInfoMsg)
