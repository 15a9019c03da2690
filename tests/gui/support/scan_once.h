// One scan cycle over the given server rows, as the main window's worker runs it, for
// suites that need message logs written the way the client writes them.
#pragma once

#include <string>
#include <vector>

namespace krv::gui::test {

// address_cells: the address column of each row (" " + address). Returns the status
// line the cycle left.
std::string ScanOnce(const std::vector<std::string>& address_cells);

}  // namespace krv::gui::test
