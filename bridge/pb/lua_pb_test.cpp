#include "bridge/pb/lua_pb.h"

#include <gtest/gtest.h>

TEST(PbSmoke, Opens) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  EXPECT_EQ(luaopen_pb(L), 1);
  lua_close(L);
}
