// Placeholder until the fiber scheduler lands.
#include "Thread.h"
