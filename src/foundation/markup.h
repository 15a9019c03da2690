// Tag markup: a value between an open tag and a close tag ("<ip>" ... "</ip>"), with
// no attributes, escaping or nesting. The configuration, the binding records, every
// wire message and the version reply are written in it.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// The value of the first element; empty when absent or empty. The close tag is
// searched from the open tag's own position, so "<a>" + "</a>" tags that overlap
// behave as the stored files expect. With keep_tags the tags are returned around it.
std::string GetTagValue(std::string_view text, std::string_view open_tag,
                        std::string_view close_tag, bool keep_tags = false);

// Replaces the first element's value, inserts the open tag before a lone close tag,
// or appends the whole element. strip_angles removes every '<' and '>' from the value
// first. Returns false (text unchanged) when a tag is empty.
bool SetTagValue(std::string& text, std::string_view value, std::string_view open_tag,
                 std::string_view close_tag, bool strip_angles);

}  // namespace krv
