// Interim state for the colour tests: the channel counts the tests once
// steered through stand-ins of the printer queries. The real queries are in
// the output module now; this goes with the tests' last use of it.
#include "InterimColour.h"

InterimColourState gInterimColour;
