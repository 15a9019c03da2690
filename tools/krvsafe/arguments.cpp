#include "krvsafe/arguments.h"

#include <algorithm>
#include <charconv>

namespace krv::cli {

bool Arguments::Parse(std::span<const std::string> words, std::span<const OptionSpec> known,
                      std::string& error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || !IsOptionWord(word)) {
      positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    const std::string name = GetOptionName(word);
    const auto spec = std::find_if(known.begin(), known.end(),
                                   [&](const OptionSpec& option) { return option.name == name; });
    if (spec == known.end()) {
      error = "unknown option " + name;
      return false;
    }
    if (!spec->takes_value) {
      if (equals != std::string::npos) {
        error = "option " + name + " takes no value";
        return false;
      }
      flags_.insert(name);
      continue;
    }
    if (equals != std::string::npos) {
      values_[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      values_[name] = words[++i];
    } else {
      error = "option " + name + " needs a value";
      return false;
    }
  }
  return true;
}

bool Arguments::Has(std::string_view name) const {
  return flags_.contains(name) || values_.contains(name);
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

bool IsOptionWord(std::string_view word) {
  return word.size() > 1 && word.front() == '-';
}

std::string GetOptionName(std::string_view word) {
  if (word == "-h") return "--help";
  if (word == "-V") return "--version";
  return std::string(word.substr(0, word.starts_with("--") ? word.find('=') : word.npos));
}

bool ReadWholeNumber(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end && value >= 0;
}

bool ReadPositiveNumber(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end && value > 0;
}

}  // namespace krv::cli
