// Includes from above: the rule is broken on line 3.
#include "low/own.h"
#include "high/top.h"
