#pragma once
// The type library this module declares (typelib.cpp).
#include "com/typeinfo.h"

namespace morvex::automation {
extern const com::TypeLibDesc kMorvexTypeLibrary;
}
