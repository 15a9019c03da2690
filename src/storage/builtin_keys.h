// The two built-in keys of the product are settings whose defaults are compiled in,
// scrambled. An administrator may override them in KrvSafeClient.ini, section
// [Security], with values scrambled by tools/krvsafe-scramble:
//   FrameSeed          the 7-character seed of the binding commands' frames
//                      (client and server must agree on it);
//   ConfigKeyConstant  the 16-character constant of the configuration file's key
//                      (changing it makes existing configuration files unreadable).
#pragma once

#include <string>

namespace krv {

std::string GetFrameSeed();
std::string GetConfigKeyConstant();

}  // namespace krv
