#include "platform/yl_kv_object.h"

#include <gtest/gtest.h>

#include "platform/yl_records.h"

namespace platform {
namespace {

TEST(YLKVObjectTest, RecordsGiveTheirMaps) {
  YLSocialUser fb;
  fb.OpenId = "123";
  fb.Type = YLSocialType::FB;

  YLUser user;
  user.QvId = "dev-1";
  user.Facebook = std::make_shared<YLSocialUser>(fb);

  YLPassportResult passport;
  passport.User = std::make_shared<YLUser>(user);

  YLDataResult data;
  data.Code = 7;
  data.Data = YLValue::parse(R"({"a":[1,{"b":null}]})");

  struct Case {
    const char* name;
    const YLKVObject& record;
    const char* json;
  } cases[] = {
      {"only the set text and the enumeration", fb, R"({"openId":"123","type":10})"},
      {"linked social record nested, unlinked left out", user,
       R"({"qvId":"dev-1","createTime":0,"isNew":false,"facebook":{"openId":"123","type":10}})"},
      {"result starts with code 0 and its user nested", passport,
       R"({"user":{"qvId":"dev-1","createTime":0,"isNew":false,)"
       R"("facebook":{"openId":"123","type":10}},"code":0})"},
      {"a data map is kept as it is", data, R"({"data":{"a":[1,{"b":null}]},"code":7})"},
      {"an empty record of the base", YLKVObject(), "{}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.record.ToJSON(), c.json) << c.name;
    EXPECT_EQ(c.record.KeyValues(), YLValue::parse(c.json)) << c.name;
  }
}

TEST(YLKVObjectTest, ModelObjectFillsKnownPropertiesOnly) {
  YLValue map = YLValue::parse(R"({"openId":"x","unknown":1,"nickname":null,"type":"FB",
                                   "token":42,"email":true})");
  auto user = ModelObject<YLSocialUser>(&map);
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(user.value().OpenId, "x");
  EXPECT_FALSE(user.value().Nickname.has_value());
  EXPECT_EQ(user.value().Type, YLSocialType::FB);
  EXPECT_EQ(user.value().Token, "42");  // the standard conversion of a number to text
  EXPECT_EQ(user.value().Email, "True");

  // Nested records are built from their maps; a map that is not an object gives no record.
  YLValue passport = YLValue::parse(
      R"({"code":"12","message":"m","user":{"qvId":"q","isNew":1,"createTime":5e0,
          "siwa":{"openId":"a","type":16},"vk":"not a map"}})");
  auto result = ModelObject<YLPassportResult>(&passport);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().Code, 12);
  ASSERT_NE(result.value().User, nullptr);
  EXPECT_EQ(result.value().User->QvId, "q");
  EXPECT_TRUE(result.value().User->IsNew);
  EXPECT_EQ(result.value().User->CreateTime, 5);
  ASSERT_NE(result.value().User->Siwa, nullptr);
  EXPECT_EQ(result.value().User->Siwa->Type, YLSocialType::SIWA);
  EXPECT_EQ(result.value().User->Vk, nullptr);

  // The round trip gives the same map back.
  EXPECT_EQ(ModelObject<YLPassportResult>(&passport).value().KeyValues(),
            result.value().KeyValues());

  // A null map gives an empty record.
  auto empty = ModelObject<YLResult>(nullptr);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().ToJSON(), R"({"code":0})");
}

TEST(YLKVObjectTest, ValuesThatDoNotConvert) {
  struct Case {
    const char* map;
    int code;  // expected Code after the fill
  } cases[] = {
      {R"({"code":"abc"})", 0},  // a failed conversion gives the default
      {R"({"code":1e12})", 0},   // out of range
      {R"({"code":2.5})", 2},    // rounded half to even
      {R"({"code":3.5})", 4},   {R"({"code":[1]})", 0}, {R"({"code":" 17 "})", 17},
  };
  for (const auto& c : cases) {
    YLValue map = YLValue::parse(c.map);
    auto r = ModelObject<YLResult>(&map);
    ASSERT_TRUE(r.ok()) << c.map;
    EXPECT_EQ(r.value().Code, c.code) << c.map;
  }

  // A value naming no enumeration member is refused, not guessed.
  YLValue bad = YLValue::parse(R"({"openId":"kept","type":"Nope"})");
  auto refused = ModelObject<YLSocialUser>(&bad);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(engine::CodeOf<YLModelCode>(refused.status()), YLModelCode::kBadEnumValue);
}

TEST(YLKVObjectTest, ModelObjectByTypeName) {
  YLValue map = YLValue::parse(R"({"width":3,"height":4})");
  auto size = ModelObject(&map, "YLSize");
  ASSERT_TRUE(size.ok());
  ASSERT_NE(size.value(), nullptr);
  EXPECT_EQ(size.value()->ToJSON(), R"({"width":3,"height":4})");

  // A type that is not a record of the model yields nothing.
  auto none = ModelObject(&map, "std::string");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), nullptr);
}

TEST(YLKVObjectTest, EnumerationNames) {
  EXPECT_EQ(EnumName(YLLoginType::Guest), "Guest");
  EXPECT_EQ(EnumName(YLLoginType::SIWA), "SIWA");
  EXPECT_EQ(EnumName(static_cast<YLLoginType>(99)), "99");
}

}  // namespace
}  // namespace platform
