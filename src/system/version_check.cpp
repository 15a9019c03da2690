/*
 * Builds the update-service address, fetches its reply and turns the tagged reply text into a
 * VersionPrompt for the window. ParseVersionReply pulls the version, update page and description
 * out of their tags. EvaluateVersionReply compares that version with kProgramVersion to choose
 * between an up-to-date note and a Yes/No question whose page is checked by IsWebAddress.
 */
#include "system/version_check.h"

#include "foundation/markup.h"
#include "foundation/text.h"
#include "system/http_get.h"
#include "system/product_info.h"
#include "system/web_links.h"

namespace krv {
namespace {

// Only a web address may be opened: a reply naming a local program or file would make
// the client start whatever the update service (or whoever answers in its place) wants.
bool IsWebAddress(std::string_view page) {
  return page.starts_with("http://") || page.starts_with("https://");
}

}  // namespace

VersionReply ParseVersionReply(std::string_view reply) {
  VersionReply parsed;
  parsed.version = GetTagValue(reply, "<KRVVersion>", "</KRVVersion>");
  parsed.update_page = GetTagValue(reply, "<KRVUpdateUrl>", "</KRVUpdateUrl>");
  const std::string about = GetTagValue(reply, "<KRVUpdateAbout>", "</KRVUpdateAbout>");
  // "<p>" is replaced before "<br>": "a<p>b<br>c" becomes a, a blank line, b, a line break, c.
  parsed.description = ReplaceAllText(ReplaceAllText(about, "<p>", "\n\n"), "<br>", "\n");
  return parsed;
}

std::string MakeVersionCheckAddress(const MakerServices& services) {
  return "http://" + services.update_host + "/tsm/version.asp?flag=" + kEditionCode + "_" +
         kProgramVersion;
}

std::optional<VersionPrompt> EvaluateVersionReply(std::string_view reply,
                                                  const MakerServices& services) {
  const VersionReply parsed = ParseVersionReply(reply);
  if (parsed.version.find('.') == std::string::npos) return std::nullopt;

  VersionPrompt prompt;
  prompt.message.caption = kCaptionProduct;
  prompt.message.icon = MessageIcon::Information;
  // std::string::compare works byte by byte: "4.1.0" against "4.0.0" first differs at '1' > '0',
  // so it is newer; an equal version is up to date and leaves page_on_yes empty.
  if (parsed.version.compare(kProgramVersion) <= 0) {
    prompt.message.text =
        std::string("当前版本:") + kProgramVersion + " 已经是最新版本，无需升级。";
    prompt.message.buttons = MessageButtons::Ok;
    return prompt;
  }
  prompt.message.text = "发现新版本:" + parsed.version + "\n\n 升级描述:\n " + parsed.description +
                        "\n\n是否查看新的版本？";
  prompt.message.buttons = MessageButtons::YesNo;
  prompt.page_on_yes = IsWebAddress(parsed.update_page)
                           ? parsed.update_page
                           : GetWebPageAddress(WebPage::Home, services);
  return prompt;
}

std::optional<VersionPrompt> CheckForNewVersion(const MakerServices& services,
                                                const HttpTimeouts& timeouts) {
  // The reply text goes straight to evaluation, so a reply without a dotted version yields
  // nothing.
  return EvaluateVersionReply(HttpGetText(MakeVersionCheckAddress(services), timeouts), services);
}

}  // namespace krv
