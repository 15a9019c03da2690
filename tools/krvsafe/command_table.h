// The subcommands krvsafe knows, their options and their help texts.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "krvsafe/arguments.h"
#include "krvsafe/command_context.h"

namespace krv::cli {

struct CommandInfo {
  std::string_view name;
  std::string_view summary;             // one line for the overview
  std::string_view usage;               // the whole --help text
  std::span<const OptionSpec> options;  // besides the global options
  std::size_t min_positional;
  std::size_t max_positional;
  // Binding is how a client starts: it makes the default configuration when there is
  // none. Every other subcommand needs one.
  bool creates_configuration;
  bool offers_json;                     // --json is one of its output forms
  bool pages;                           // its output can be long: through the pager on a terminal
  int (*check)(const CommandContext&);  // nullptr: nothing to check beyond the counts
  int (*run)(CommandContext&);
};

// The options every subcommand takes, before or after its name.
std::span<const OptionSpec> GetGlobalOptions();

// nullptr for an unknown name.
const CommandInfo* FindCommand(std::string_view name);

// The command whose name is closest to a mistyped one (one or two letters wrong,
// missing, extra or swapped), or nullptr.
const CommandInfo* SuggestCommand(std::string_view name);

// The command's usage followed by the global options.
std::string MakeCommandHelp(const CommandInfo& command);

// The overview printed by "krvsafe --help" and on bad usage without a subcommand.
std::string MakeOverview();

}  // namespace krv::cli
