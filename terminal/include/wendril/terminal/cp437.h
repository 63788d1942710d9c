// Code page 437 for the terminal host: the one table, <wendril/cp437.h>, under the terminal's
// names as well, for code written before the table became a library of its own.
#pragma once

#include "wendril/cp437.h"

namespace wendril::terminal {

using wendril::cp437_to_unicode;
using wendril::cp437_utf8;
using wendril::unicode_to_cp437;

}  // namespace wendril::terminal
