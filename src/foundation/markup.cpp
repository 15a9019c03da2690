#include "foundation/markup.h"

#include <algorithm>

#include "foundation/text.h"

namespace krv {

std::string GetTagValue(std::string_view text, std::string_view open_tag,
                        std::string_view close_tag, bool keep_tags) {
  if (text.empty() || open_tag.empty() || close_tag.empty()) {
    return {};
  }
  const std::size_t open = FindText(text, open_tag);
  if (open == std::string::npos) {
    return {};
  }
  // The close tag is looked for from the open tag itself, not behind it: with tags that
  // overlap the stored files were read this way, so the reading stays the same.
  const std::size_t close = FindText(text, close_tag, open);
  std::string value;
  if (close != std::string::npos && close > open) {
    const std::size_t start = open + open_tag.size();
    const std::size_t length = close > start ? close - start : start - close;
    value = std::string(text.substr(start, length));
  }
  if (!keep_tags) {
    return value;
  }
  std::string element;
  element.reserve(open_tag.size() + value.size() + close_tag.size());
  element.append(open_tag).append(value).append(close_tag);
  return element;
}

bool SetTagValue(std::string& text, std::string_view value, std::string_view open_tag,
                 std::string_view close_tag, bool strip_angles) {
  if (open_tag.empty() || close_tag.empty()) {
    return false;
  }
  std::string clean(value);
  if (strip_angles) {
    std::erase_if(clean, [](char c) { return c == '<' || c == '>'; });
  }
  const std::size_t open = FindText(text, open_tag);
  std::size_t close = FindText(text, close_tag);
  if (open == std::string::npos && close == std::string::npos) {
    text.append(open_tag).append(clean).append(close_tag);
    return true;
  }
  std::string result;
  result.reserve(text.size() + open_tag.size() + clean.size() + close_tag.size());
  if (open == std::string::npos) {
    // A lone close tag: the open tag and the value go in front of it.
    result.append(text, 0, close).append(open_tag).append(clean).append(text, close);
    text = std::move(result);
    return true;
  }
  const std::size_t value_start = open + open_tag.size();
  if (close != std::string::npos && close < value_start) {
    // A close tag before (or inside) the open tag belongs to no element; splicing at it
    // would copy the text between them twice. The element's own close tag is the next
    // one behind the open tag.
    close = FindText(text, close_tag, value_start);
  }
  result.append(text, 0, value_start).append(clean);
  if (close == std::string::npos) {
    // An open tag without a close tag: the element is completed right behind the open
    // tag and everything that followed the open tag stays after it.
    result.append(close_tag).append(text, value_start);
  } else {
    result.append(text, close);
  }
  text = std::move(result);
  return true;
}

}  // namespace krv
