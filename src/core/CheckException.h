#pragma once
#include "platform/Exceptions.h"

// An assertion failed; DBCModule::ExceptionName calls it "Assertion Exception".
QUORVEL_EXCEPTION(CheckException)
