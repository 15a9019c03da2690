// Long output on a terminal goes through a pager, as git and systemctl do it: $PAGER,
// else "less -R"; LESS defaults to "FRX", so output that fits on one screen is simply
// printed. "--no-pager", output that is not a terminal and "--json" with a pipe bypass it.
#pragma once

#include <string>
#include <string_view>

namespace krv::cli {

// The pager command line of this process's environment: $PAGER, or "less -R" when
// PAGER is unset; empty when PAGER is set empty or to "cat".
std::string ChoosePager();

// Runs pager through /bin/sh and writes text to it, then waits for it to end. A pager
// that quits early ends the writing without an error. False when the pager could not
// be started or is not installed: the caller then writes the text itself.
bool WriteThroughPager(const std::string& pager, std::string_view text);

}  // namespace krv::cli
