#pragma once
// Window operations of the chrome; closing a window now lives in close.h.

#include "win/multiwin/close.h"
