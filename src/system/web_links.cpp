/*
 * Maps each WebPage to an address on the maker's web host and opens it through OpenWithShell.
 */
#include "system/web_links.h"

#include "system/product_info.h"
#include "system/shell_open.h"

namespace krv {

std::string GetWebPageAddress(WebPage page, const MakerServices& services) {
  const std::string secure_site = "https://" + services.web_host;
  switch (page) {
    case WebPage::Home:
      return secure_site + "/";
    case WebPage::HelpCenter:
      return secure_site + "/help/tsm/";
    case WebPage::Feedback:
      return secure_site + "/help/jianyi.html";
    case WebPage::Product:
      return secure_site + "/soft/tsm/?from=" + kEditionCode;
    case WebPage::About:
      return "http://" + services.web_host + "/security/gaoji.html";
  }
  // Reached only for a value outside the enumerators, which gets the home page.
  return secure_site + "/";
}

bool OpenWebPage(WebPage page, const MakerServices& services, ProgramRunner& runner) {
  // Every address starts with "http", so OpenWithShell never refuses it for being empty or
  // option-like.
  return OpenWithShell(GetWebPageAddress(page, services), runner);
}

}  // namespace krv
