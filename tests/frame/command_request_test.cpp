/*
 * Tests how server commands become requests. `BuildCommandRequest` takes user and pass from a
 * server record and appends the command number and the payload. `SelectCommandSeed` picks the key
 * the frame is encrypted with. `CServerCmd` returns an empty reply for an address that has no
 * record in the configuration.
 */
#include <gtest/gtest.h>

#include <string>

#include "channel/server_commands.h"
#include "storage/builtin_keys.h"
#include "storage/configuration.h"

namespace krv {
namespace {

// A server record in tag form; its `connkey` is the seed for every command except the binding
// ones.
const std::string kRecord =
    "<enable>1</enable><ip>127.0.0.1</ip><port>822</port><user>admin</user><pass>Pa55</pass>"
    "<softtype>vuzuru</softtype><ipauthmsg>1</ipauthmsg><cdn>0</cdn><adminauthmsg>1</adminauthmsg>"
    "<connkey>CK-4711</connkey>";
// Every request begins with this user and pass pair taken from `kRecord`.
const std::string kHead = "<user>admin</user><pass>Pa55</pass>";

TEST(CommandRequestTest, RequestIsUserPassCommandThenPayload) {
  struct Case {
    ServerCommand command;
    std::string payload;
    std::string request;
  };
  // The fetch-log payload leaves out `oldsize` only for the exact date "list", so "List" keeps an
  // empty one. An empty address given to the IP payloads falls back to the record's own address.
  // Any other payload is appended verbatim, even "<>".
  const Case cases[] = {
      {ServerCommand::kClearIps, "", kHead + "<cmd>8</cmd>"},
      {ServerCommand::kBind, "", kHead + "<cmd>1</cmd>"},
      {ServerCommand::kFetchLog, MakeFetchLogPayload("list", "123"),
       kHead + "<cmd>3</cmd><date>list</date>"},
      {ServerCommand::kFetchLog, MakeFetchLogPayload("2024-05-01", "0"),
       kHead + "<cmd>3</cmd><date>2024-05-01</date><oldsize>0</oldsize>"},
      {ServerCommand::kFetchLog, MakeFetchLogPayload("List", ""),
       kHead + "<cmd>3</cmd><date>List</date><oldsize></oldsize>"},
      {ServerCommand::kGetSettings, "<>", kHead + "<cmd>5</cmd><>"},
      {ServerCommand::kAddIp, MakeAddIpPayload("127.0.0.1", "198.51.100.4", "1"),
       kHead + "<cmd>6</cmd><ip>198.51.100.4</ip><forever>1</forever>"},
      {ServerCommand::kAddIp, MakeAddIpPayload("127.0.0.1", "", "0"),
       kHead + "<cmd>6</cmd><ip>127.0.0.1</ip><forever>0</forever>"},
      {ServerCommand::kDeleteIp, MakeDeleteIpPayload("127.0.0.1", ""),
       kHead + "<cmd>7</cmd><ip>127.0.0.1</ip>"},
      {ServerCommand::kSetProtection, "<off>1</off>", kHead + "<cmd>13</cmd><off>1</off>"},
      {ServerCommand::kQueryLastBind, "", kHead + "<cmd>15</cmd>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCommandRequest(kRecord, c.command, c.payload), c.request);
  }
  // Missing fields go out empty; the server answers for them.
  EXPECT_EQ(BuildCommandRequest("<ip>127.0.0.1</ip>", ServerCommand::kPullNotices, ""),
            "<user></user><pass></pass><cmd>2</cmd>");
}

TEST(CommandRequestTest, BindingCommandsUseTheBuiltInSeed) {
  const struct {
    ServerCommand command;
    std::string seed;
  } cases[] = {
      {ServerCommand::kBind, GetFrameSeed()},     {ServerCommand::kQueryLastBind, GetFrameSeed()},
      {ServerCommand::kPullNotices, "CK-4711"},   {ServerCommand::kFetchLog, "CK-4711"},
      {ServerCommand::kGetSettings, "CK-4711"},   {ServerCommand::kAddIp, "CK-4711"},
      {ServerCommand::kDeleteIp, "CK-4711"},      {ServerCommand::kClearIps, "CK-4711"},
      {ServerCommand::kGetClientIp, "CK-4711"},   {ServerCommand::kSetProtection, "CK-4711"},
      {ServerCommand::kGetCdnDomains, "CK-4711"},
  };
  for (const auto& c : cases) {
    // Only `kBind` and `kQueryLastBind` use the built-in seed; all others use the record's
    // `connkey`, and a record without one gives empty text.
    EXPECT_EQ(SelectCommandSeed(kRecord, c.command), c.seed);
  }
  EXPECT_EQ(SelectCommandSeed("<ip>127.0.0.1</ip>", ServerCommand::kGetClientIp), "");
}

TEST(CommandRequestTest, AddressWithoutRecordGivesTheEmptyReplyWithoutConnecting) {
  SetConfigurationText("<serverlist>|||" + kRecord + "</serverlist>");
  CServerCmd command;
  EXPECT_EQ(command.ClearIps("127.0.0.9"), "");
  EXPECT_EQ(command.Bind(""), "");
  // `port()` staying 0 shows that no server was picked.
  EXPECT_EQ(command.port(), 0);
}

}  // namespace
}  // namespace krv
