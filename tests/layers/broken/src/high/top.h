#pragma once
#include "low/own.h"
