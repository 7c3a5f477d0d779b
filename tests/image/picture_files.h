// The picture writers live with the other shared test helpers; this name stays for the tests
// that include it from here.
#pragma once

#include "support/picture_files.h"
