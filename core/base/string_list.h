#pragma once
// The engine's list of texts: the value of "stringlist" members, the allowed names of an
// enumeration, the lines of listings.
#include <vector>

#include "core/base/inline_string.h"

using StringList = std::vector<InlineString>;
