// The document reaching up into the canvas around it: the layer check fails.
#pragma once
#include "canvas/tms.h"
