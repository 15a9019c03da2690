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
  std::string_view summary;  // one line for the overview
  std::string_view usage;    // the whole --help text
  std::span<const OptionSpec> options;
  std::size_t min_positional;
  std::size_t max_positional;
  // Binding is how a client starts: it makes the default configuration when there is
  // none. Every other subcommand needs one.
  bool creates_configuration;
  int (*run)(CommandContext&);
};

// nullptr for an unknown name.
const CommandInfo* FindCommand(std::string_view name);

// The command's usage followed by the common options.
std::string MakeCommandHelp(const CommandInfo& command);

// The overview printed by "krvsafe --help" and on bad usage without a subcommand.
std::string MakeOverview();

}  // namespace krv::cli
