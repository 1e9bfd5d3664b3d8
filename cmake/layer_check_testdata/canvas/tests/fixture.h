// Tests may include the demo generator: no fault here.
#pragma once
#include "demo/demo_menu.h"
#include "canvas/tms.h"
