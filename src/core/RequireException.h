#pragma once
#include "platform/Exceptions.h"

// A precondition failed (DBCModule::Require).
QUORVEL_EXCEPTION(RequireException)
