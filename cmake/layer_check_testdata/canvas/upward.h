// A canvas header that reaches up into the commands: the layer check fails.
#pragma once
#include "canvas/tms.h"
#include "commands/editing_commands.h"
