// What the pb modules' libFuzzer targets share: libprotobuf's log lines dropped (but a fatal one,
// which says why a run ends) and the per-input leak checks turned off. The pb state lives in a
// userdata of LuaJIT's own heap, which LeakSanitizer does not scan, so what it holds (the schema,
// plans, caches) reads as leaked whenever an input makes it grow; the check at exit (after
// lua_close) still runs.
//
// NewPbLuaState(): a Lua state with the standard libraries and the pb module as the global `pb`.
//
// Include it in exactly one file of a fuzz target: it defines LLVMFuzzerInitialize.
#pragma once

#include <google/protobuf/stubs/logging.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/pb/lua_pb.h"

namespace bridge::pb {

inline lua_State* NewPbLuaState() {
  lua_State* s = luaL_newstate();
  luaL_openlibs(s);
  lua_pushcfunction(s, luaopen_pb);
  lua_call(s, 0, 1);
  lua_setglobal(s, "pb");
  return s;
}

inline void QuietProtobufLog(google::protobuf::LogLevel level, const char* file, int line,
                             const std::string& message) {
  if (level == google::protobuf::LOGLEVEL_FATAL) {
    std::fprintf(stderr, "[libprotobuf FATAL %s:%d] %s\n", file, line, message.c_str());
  }
}

}  // namespace bridge::pb

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  google::protobuf::SetLogHandler(bridge::pb::QuietProtobufLog);
  static std::vector<char*> args(*argv, *argv + *argc);
  static char noLeakChecks[] = "-detect_leaks=0";
  args.insert(args.begin() + 1, noLeakChecks);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}
