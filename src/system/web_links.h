// The pages of the maker's web site that the client opens in the browser.
#pragma once

#include <string>

#include "system/maker_services.h"
#include "system/program_runner.h"

namespace krv {

enum class WebPage {
  Home,        // https, "/"
  HelpCenter,  // https, "/help/tsm/"
  Feedback,    // https, "/help/jianyi.html"
  Product,     // https, "/soft/tsm/?from=vuzuru"
  About,       // http, "/security/gaoji.html"
};

std::string GetWebPageAddress(WebPage page, const MakerServices& services);

// Opens the page in the default browser; false when the browser could not be started.
bool OpenWebPage(WebPage page, const MakerServices& services,
                 ProgramRunner& runner = DefaultProgramRunner());

}  // namespace krv
