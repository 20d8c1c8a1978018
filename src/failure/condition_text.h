// The English condition text of each error number, as the fallback report
// prints it.
#pragma once

#include <string_view>

#include "run/error_number.h"

namespace vortalix {

// "Unprintable error" for a step's number without a text of its own.
std::string_view condition_text(ErrorNumber number);

}  // namespace vortalix
