#pragma once
#include "platform/Exceptions.h"

// A postcondition failed (DBCModule::Ensure).
QUORVEL_EXCEPTION(EnsureException)
