// The configuration rows and analytics records: their declared defaults after decoding, their
// wire rules (row-shaped rows drop fields outside their schema and write a set empty text), their
// text forms and their XML forms.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "schema/proto/analytics_records.pb.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/script_config_rows.pb.h"
#include "schema/proto/template_rows.pb.h"
#include "schema/wire_format.h"
#include "schema/xml_row.h"
#include "testing/hex.h"

namespace schema {
namespace {

namespace cfg = Velotra::Common::Config;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using testing_support::Bytes;
using testing_support::Hex;

// Each part decodes bytes that leave fields out and then reads those fields through their getters.
// It matters that a getter answers with the declared default, since for these rows a missing field
// does not mean zero.
TEST(ConfigRowsTest, DecodingStartsFromTheDeclaredDefaults) {
  // Only the name is in the data: delete_time and loadingPriority keep 10 and 900.
  cfg::ConfUIPanelInfo panel;
  // The bytes are key 0a (field 1, length-delimited), length 01 and 41, the letter A. The result
  // is asserted, because the values below mean nothing after a failed decode.
  ASSERT_TRUE(Decode(Bytes("0a 01 41"), &panel).ok());
  EXPECT_EQ(panel.name(), "A");
  EXPECT_FLOAT_EQ(panel.delete_time(), 10.0f);
  EXPECT_EQ(panel.loadingpriority(), 900);
  // Value and presence are separate: the getter above gives 10 while the field still counts as not
  // set, so decoding must not fill defaults in by setting them.
  EXPECT_FALSE(panel.has_delete_time());

  cfg::ConfUIInfo info;
  // Zero bytes are a valid encoding of a row in which no field is set, so this must succeed and
  // not be taken for truncated input.
  ASSERT_TRUE(Decode("", &info).ok());
  EXPECT_FLOAT_EQ(info.inspection_frequency(), 10.0f);

  // Field 12 absent: the attachment point is Head, not Bone_None.
  cfg::ConfPlayerTemplete templete;
  // Key 08 is field 1 as a varint, here with the value 7; nothing else is in the data.
  ASSERT_TRUE(Decode(Bytes("08 07"), &templete).ok());
  EXPECT_EQ(templete.boneinfor(), cfg::Head);
  // The number is checked beside the name because only the number travels on the wire; renumbering
  // Head would change the meaning of data already encoded.
  EXPECT_EQ(static_cast<int>(templete.boneinfor()), 37);
}

// Three groups of checks: one list filled without the other, a table of rows with the exact bytes
// they must encode to, and the treatment of data that the schema does not declare.
TEST(ConfigRowsTest, WireRules) {
  // Processor and graphics lists are independent fields 11 and 12.
  cfg::ConfHardWareConfig hardware;
  // Key 62 is (12 << 3) | 2, so field 12 holding 4 bytes. Those bytes are a nested row: key 0a,
  // length 2, then 67 31, which is "g1".
  ASSERT_TRUE(Decode(Bytes("62 04 0a 02 67 31"), &hardware).ok());
  EXPECT_EQ(hardware.cpuhardware_size(), 0);
  ASSERT_EQ(hardware.gpuhardware_size(), 1);
  EXPECT_EQ(hardware.gpuhardware(0).gpu_name(), "g1");

  struct Case {
    const char* what;
    // A factory instead of a finished row lets one table hold rows of different classes, each
    // built only when its case runs.
    std::function<std::unique_ptr<Message>()> make;
    // The expected encoding as space-separated hex pairs in lower case; an empty string means that
    // the row must encode to no bytes at all.
    const char* hex;
  };
  const Case cases[] = {
      {"a row's text starts as no text: a set empty text is written",
       [] {
         // Key 12 is field 2, length-delimited, and 00 is its length. The field was set, so it is
         // written although it has no content.
         auto m = std::make_unique<cfg::ConfLang>();
         m->set_text("");
         return std::unique_ptr<Message>(std::move(m));
       },
       "12 00"},
      {"a message-shaped row's empty text is its default and is not written",
       [] {
         // The same kind of call as in the case above but with the opposite result, so the two
         // cases together pin that the rule depends on the class of the row.
         auto m = std::make_unique<cfg::ConfDeviceInfo>();
         m->set_devicename("");
         return std::unique_ptr<Message>(std::move(m));
       },
       ""},
      {"a row's declared default is not written",
       [] {
         auto m = std::make_unique<cfg::ConfUIPanelInfo>();
         // Both fields are explicitly set, to exactly the values the schema declares as defaults.
         // No bytes may result, so the decision rests on the value and not on whether a setter was
         // called.
         m->set_delete_time(10.0f);
         m->set_loadingpriority(900);
         return std::unique_ptr<Message>(std::move(m));
       },
       ""},
      {"a row's list of numbers takes one key per element",
       [] {
         // Key 20 is field 4 as a varint, and it is repeated before each number. A packed list
         // would instead be 22 02 01 02: one key, a byte length and both numbers.
         auto m = std::make_unique<cfg::ConfUIFuncInfo>();
         m->add_exclusion(1);
         m->add_exclusion(2);
         return std::unique_ptr<Message>(std::move(m));
       },
       "20 01 20 02"},
      {"the required key is always written",
       [] {
         // Empty text is the case that could be mistaken for nothing to write; a required field
         // must still appear, as key 0a with length 00.
         auto m = std::make_unique<cfg::PBBIToClientData>();
         m->set_key("");
         return std::unique_ptr<Message>(std::move(m));
       },
       "0a 00"},
      {"a loading record of 1.5 seconds",
       [] {
         // 1500 is 11 * 128 + 92. The low seven bits, 92 or 5c, come first with the continuation
         // bit set, giving dc, and then 11 as 0b. Key 10 is field 2 as a varint.
         auto m = std::make_unique<cfg::PBBILoading>();
         m->set_use_time(1500);
         return std::unique_ptr<Message>(std::move(m));
       },
       "10 dc 0b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = c.make();
    std::string bytes;
    ASSERT_TRUE(Encode(*m, &bytes).ok());
    EXPECT_EQ(Hex(bytes), c.hex);
  }

  // Field 9 is outside both schemas: the row drops it, the message-shaped row keeps it.
  const std::string extra = Bytes("0a 01 78 48 05");
  // In the data, 0a 01 78 is field 1 with "x", and 48 05 is field 9 as a varint with the value 5.
  // Decoding must succeed for both rows; the difference shows only when they are encoded again.
  cfg::ConfLang lang;
  ASSERT_TRUE(Decode(extra, &lang).ok());
  std::string bytes;
  ASSERT_TRUE(Encode(lang, &bytes).ok());
  EXPECT_EQ(Hex(bytes), "0a 01 78");
  cfg::ConfDeviceInfo device;
  ASSERT_TRUE(Decode(extra, &device).ok());
  // The string still holds the bytes of the first row here, so this also requires Encode to
  // replace its output: appending would put a second 0a 01 78 in front.
  ASSERT_TRUE(Encode(device, &bytes).ok());
  EXPECT_EQ(Hex(bytes), "0a 01 78 48 05");

  // An enumeration value the enumeration lacks fails, also inside a list of rows.
  cfg::ConfStory story;
  // Field 2 holds a nested action of two bytes, 08 05, which gives its field 1 the number 5. The
  // error has to come out of the nested row and fail the whole decode.
  EXPECT_EQ(CodeOf<Code>(Decode(Bytes("12 02 08 05"), &story)), Code::kUndeclaredEnum);
  // The list must be empty after the failure, so a caller does not find a half-read action in the
  // row.
  EXPECT_EQ(story.actions_size(), 0);
}

// The rows are filled sparsely on purpose: a text form lists unset fields too, so most of each
// expected string shows how a default, an empty text or an empty list is printed.
TEST(ConfigRowsTest, TextForms) {
  cfg::ConfLang lang;
  lang.set_id("x");
  lang.set_text("y");

  cfg::PBAtlasGroup group;
  group.set_key("k");
  // The first level gets only its value, so its four sizes must print as 0; the second sets one
  // size to show that the levels do not influence each other.
  group.add_level()->set_value(1);
  auto* level = group.add_level();
  level->set_value(2);
  level->set_atlaswidth(1024);

  cfg::ConfPlayerTemplete templete;
  templete.set_id(3);
  templete.set_actortype(cfg::Actor_Wing);
  templete.set_duration(1.5f);
  // Touching y alone makes the sub-row present, and its x and z then print as 0. An untouched
  // sub-row prints as nothing after the colon.
  templete.mutable_offset()->set_y(-2.25f);

  cfg::ConfUIFuncInfo func;
  func.set_func_type(4);
  func.add_accompanying("A");
  func.add_accompanying("B");
  func.add_exclusion(7);

  cfg::PBDailyReset reset;
  reset.set_id("daily");
  reset.add_consume_list()->set_cost_diamond(5);
  reset.add_open_week(1);

  cfg::PBBILoginProcess login;
  login.set_action("start");

  struct Case {
    const char* what;
    // A reference, so the rows above need no copy. The temporaries written directly in the table
    // stay alive as long as the table does, because Case is an aggregate initialised with braces;
    // with a constructor taking the row they would be gone before the loop reads them.
    const Message& row;
    const char* text;
  };
  const Case cases[] = {
      {"a language text", lang, "[ConfLang]{id:x, text:y}"},
      {"a group with two levels", group,
       "[PBAtlasGroup]{key:k, level:[[PBAtlasLevel]{value:1, atlasWidth:0, atlasHeight:0, "
       "iconWidth:0, iconHeight:0}, [PBAtlasLevel]{value:2, atlasWidth:1024, atlasHeight:0, "
       "iconWidth:0, iconHeight:0}]}"},
      {"declaration order over tags, enumerations by name, the default Head", templete,
       "[ConfPlayerTemplete]{id:3, actorType:Actor_Wing, actorbone:, animcontr:, actormesh:, "
       "actormat:, offset:[AttachOffset]{x:0, y:-2.25, z:0}, name:, desc:, boneinfor:Head, "
       "duration:1.5, drict:0, fsm_id:0}"},
      {"a panel at its defaults: booleans by name, floats without a fraction",
       cfg::ConfUIPanelInfo(),
       "[ConfUIPanelInfo]{name:, func_type:0, canvas_type:0, auto_remove:False, use_loading:False, "
       "delete_time:10, is_mask:False, loadingPriority:900}"},
      {"absent sub-rows print as nothing", cfg::ConfUIInfo(),
       "[ConfUIInfo]{inspection_frequency:10, canvas_count:0, canvas_depth:0, default_data:, "
       "panel_list:, func_list:}"},
      {"lists of texts and numbers", func,
       "[ConfUIFuncInfo]{func_type:4, accompanying:[A, B], unexclusion:False, exclusion:[7], "
       "close_accompanying:[]}"},
      {"a segment without cues shows four empty lists", cfg::ConfSkillSegment(),
       "[ConfSkillSegment]{total_time:0, actions:[], effects:[], audios:[], cameras:[]}"},
      {"a template row inside prints by its own text form", reset,
       "[PBDailyReset]{id:daily, refresh_hours:[], init_val:0, can_buy_fresh:0, max_buy_times:0, "
       "gain:0, consume_list:[[PBDailyBuyConsume]{cost_diamond:5}], open_week:[1]}"},
      {"a template row on its own", cfg::PBDailyBuyConsume(),
       "[PBDailyBuyConsume]{cost_diamond:0}"},
      {"an event record", login,
       "[PBBILoginProcess]{action:start, detail:, device_id:, android_id:}"},
      {"a message-shaped row shows its type name", cfg::ConfQualityInfoConfig(),
       "Velotra.Common.Config.ConfQualityInfoConfig"},
      {"an analytics message shows its type name", cfg::PBBIToClientNotify(),
       "Velotra.Common.Config.PBBIToClientNotify"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextForm(c.row), c.text);
  }
}

// The rows read from their XML documents, shown by their text forms.
TEST(ConfigRowsTest, ReadsXmlDocuments) {
  // Checking against the text form covers every field of the row at once, including those that the
  // document leaves out and that must keep their defaults.
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Message>()> make;
    const char* xml;
    const char* text;
  };
  // The argument serves only to name the class. It is taken by value so that decltype gives the
  // plain class, which new can create; each call of the returned function then makes a fresh,
  // empty row.
  auto make = [](auto prototype) {
    return [] { return std::unique_ptr<Message>(new decltype(prototype)()); };
  };
  // Single values stand in attributes and lists in repeated child elements. Worth noting in the
  // documents: "1" and "true" both read as True, the spaces in " 2 " are dropped, 1e1 reads as 10,
  // 4294967295 is the largest unsigned 32-bit number, and an action without a type reads as
  // Cinema.
  const Case cases[] = {
      {"panel rules: attributes, sub-rows, repeated rows and lists", make(cfg::ConfUIInfo()),
       R"(<?xml version="1.0" encoding="utf-8"?>
<ConfUIInfo xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" canvas_count="3" canvas_depth="50">
  <default_data name="Default" use_loading="true" />
  <panel_list>
    <panel_info name="Login" func_type="1" canvas_type="2" auto_remove="1" delete_time="2.5" />
    <panel_info name="Hall" is_mask="true" loadingPriority="100" />
  </panel_list>
  <func_list>
    <func_info func_type="1" unexclusion="false">
      <accompanying>Top</accompanying>
      <exclusion> 2 </exclusion>
      <exclusion>3</exclusion>
      <close_accompanying>Chat</close_accompanying>
    </func_info>
  </func_list>
</ConfUIInfo>)",
       "[ConfUIInfo]{inspection_frequency:10, canvas_count:3, canvas_depth:50, "
       "default_data:[ConfUIPanelInfo]{name:Default, func_type:0, canvas_type:0, "
       "auto_remove:False, use_loading:True, delete_time:10, is_mask:False, loadingPriority:900}, "
       "panel_list:[ConfUIPanelInfoList]{panel_info:[[ConfUIPanelInfo]{name:Login, func_type:1, "
       "canvas_type:2, auto_remove:True, use_loading:False, delete_time:2.5, is_mask:False, "
       "loadingPriority:900}, [ConfUIPanelInfo]{name:Hall, func_type:0, canvas_type:0, "
       "auto_remove:False, use_loading:False, delete_time:10, is_mask:True, "
       "loadingPriority:100}]}, func_list:[ConfUIFuncList]{func_info:[[ConfUIFuncInfo]{"
       "func_type:1, accompanying:[Top], unexclusion:False, exclusion:[2, 3], "
       "close_accompanying:[Chat]}]}}"},
      {"language texts, entities decoded", make(cfg::ConfLangs()),
       R"(<ConfLangs><ConfLang id="ok" text="OK &amp; go"/><ConfLang id="no"/></ConfLangs>)",
       "[ConfLangs]{ConfLang:[[ConfLang]{id:ok, text:OK & go}, [ConfLang]{id:no, text:}]}"},
      {"result-code texts, negative codes", make(cfg::PBConfMsgCodeList()),
       R"(<PBConfMsgCodeList><msgcode id="-10003" output="not found" type="1"/></PBConfMsgCodeList>)",
       "[PBConfMsgCodeList]{msgcode:[[ConfMsgCode]{id:-10003, output:not found, type:1}]}"},
      {"a daily reset with its template rows", make(cfg::PBDailyReset()),
       R"(<PBDailyReset id="spin" gain="2"><refresh_hours>0</refresh_hours>
  <consume_list cost_diamond="4294967295"/><open_week>6</open_week></PBDailyReset>)",
       "[PBDailyReset]{id:spin, refresh_hours:[0], init_val:0, can_buy_fresh:0, max_buy_times:0, "
       "gain:2, consume_list:[[PBDailyBuyConsume]{cost_diamond:4294967295}], open_week:[6]}"},
      {"enumerations by name", make(cfg::ConfPlayerTemplete()),
       R"(<ConfPlayerTemplete id="1" actorType="Actor_Hair" boneinfor="Chest" drict="-0.5">
  <offset x="1" y="2.5" z="1e1"/></ConfPlayerTemplete>)",
       "[ConfPlayerTemplete]{id:1, actorType:Actor_Hair, actorbone:, animcontr:, actormesh:, "
       "actormat:, offset:[AttachOffset]{x:1, y:2.5, z:10}, name:, desc:, boneinfor:Chest, "
       "duration:0, drict:-0.5, fsm_id:0}"},
      {"a story", make(cfg::ConfStory()),
       R"(<ConfStory id="12"><actions type="Video" name="intro"/><actions name="a"/></ConfStory>)",
       "[ConfStory]{id:12, actions:[[ConfStoryAction]{type:Video, name:intro}, "
       "[ConfStoryAction]{type:Cinema, name:a}]}"},
      {"an event record; what the row does not declare is ignored", make(cfg::PBBILoading()),
       R"(<PBBILoading scene="Hall" use_time="1500" extra="x"><more/></PBBILoading>)",
       "[PBBILoading]{scene:Hall, use_time:1500}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto row = c.make();
    engine::Status status = ReadXmlRow(c.xml, row.get());
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(TextForm(*row), c.text);
  }

  // The template row's own value.
  cfg::PBDailyReset reset;
  // Reads the number through the typed getter, where the table above has seen it only as printed
  // text.
  ASSERT_TRUE(
      ReadXmlRow(R"(<PBDailyReset><consume_list cost_diamond="7"/></PBDailyReset>)", &reset).ok());
  ASSERT_EQ(reset.consume_list_size(), 1);
  EXPECT_EQ(reset.consume_list(0).cost_diamond(), 7u);
}

// The first table covers broken documents and checks code, line and the untouched row. The second
// covers single values that do not fit their field and checks only the code.
TEST(ConfigRowsTest, BadXmlNamesTheLineAndLeavesTheRow) {
  struct Case {
    const char* what;
    const char* xml;
    XmlCode code;
    // What the message must begin with. For a bad value this goes on past the line number to the
    // class and field.
    const char* line;
  };
  const Case cases[] = {
      {"an element not closed", "<ConfLangs>\n<ConfLang id=\"a\">\n</ConfLangs>",
       XmlCode::kMalformedXml, "line 3: "},
      {"an attribute without quotes", "<ConfLangs>\n\n<ConfLang id=a/></ConfLangs>",
       XmlCode::kMalformedXml, "line 3: "},
      {"nothing at all", "", XmlCode::kMalformedXml, "line 1: "},
      {"another class at the root", "\n<ConfLang id=\"a\"/>", XmlCode::kWrongRoot, "line 2: "},
      {"a number that is not one",
       "<PBConfMsgCodeList>\n  <msgcode id=\"1\"/>\n  <msgcode id=\"x1\"/>\n</PBConfMsgCodeList>",
       XmlCode::kBadValue, "line 3: ConfMsgCode.id"},
      {"a number out of range",
       "<PBConfMsgCodeList><msgcode id=\"2147483648\"/></PBConfMsgCodeList>", XmlCode::kBadValue,
       "line 1: ConfMsgCode.id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cfg::PBConfMsgCodeList codes;
    // Both rows start with content, so that a row left alone can be told from one that was
    // cleared.
    codes.add_msgcode()->set_output("kept");
    cfg::ConfLangs langs;
    langs.add_conflang()->set_id("kept");
    // The row is chosen by the document's own text; what does not mention PBConfMsgCodeList, the
    // empty document included, is read into the language rows. The casts give both branches the
    // common type Message.
    Message& row = std::string_view(c.xml).find("PBConfMsgCodeList") != std::string_view::npos
                       ? static_cast<Message&>(codes)
                       : static_cast<Message&>(langs);
    const std::string before = row.SerializeAsString();
    engine::Status status = ReadXmlRow(c.xml, &row);
    EXPECT_EQ(CodeOf<XmlCode>(status), c.code);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the expected text.
    EXPECT_EQ(status.message().rfind(c.line, 0), 0u) << status.message();
    // In the case of "x1" a valid msgcode with id 1 comes before the bad one, so writing into the
    // row while reading would show up here as an extra element.
    EXPECT_EQ(row.SerializeAsString(), before) << "the row keeps what it held";
  }

  struct ValueCase {
    const char* what;
    std::function<std::unique_ptr<Message>()> make;
    const char* xml;
  };
  auto make = [](auto prototype) {
    return [] { return std::unique_ptr<Message>(new decltype(prototype)()); };
  };
  // Each value is close to a valid one: "2.5s" starts with a number, 1e39 is beyond the float
  // range of about 3.4e38, "1" would be a number where a name is wanted, and an empty list element
  // must not pass as 0.
  const ValueCase values[] = {
      {"a boolean that is not one", make(cfg::ConfUIPanelInfo()),
       R"(<ConfUIPanelInfo is_mask="yes"/>)"},
      {"an enumeration name the enumeration lacks", make(cfg::ConfStoryAction()),
       R"(<ConfStoryAction type="Film"/>)"},
      {"an enumeration by number", make(cfg::ConfStoryAction()), R"(<ConfStoryAction type="1"/>)"},
      {"a float with trailing text", make(cfg::ConfUIPanelInfo()),
       R"(<ConfUIPanelInfo delete_time="2.5s"/>)"},
      {"a float out of range", make(cfg::ConfUIPanelInfo()),
       R"(<ConfUIPanelInfo delete_time="1e39"/>)"},
      {"a negative unsigned number", make(cfg::ConfStory()), R"(<ConfStory id="-1"/>)"},
      {"an empty number in a list", make(cfg::ConfUIFuncInfo()),
       R"(<ConfUIFuncInfo><exclusion></exclusion></ConfUIFuncInfo>)"},
  };
  for (const ValueCase& c : values) {
    SCOPED_TRACE(c.what);
    auto row = c.make();
    EXPECT_EQ(CodeOf<XmlCode>(ReadXmlRow(c.xml, row.get())), XmlCode::kBadValue);
  }

  // The atlas groups have no XML form.
  cfg::PBAtlasGroupConfig atlas;
  // The root carries the name of the class, so the refusal comes from the class having no XML form
  // and not from the document.
  EXPECT_EQ(CodeOf<XmlCode>(ReadXmlRow("<PBAtlasGroupConfig/>", &atlas)), XmlCode::kNotXmlRow);
  cfg::ConfQualityInfoConfig quality;
  EXPECT_EQ(CodeOf<XmlCode>(ReadXmlRow("<ConfQualityInfoConfig/>", &quality)), XmlCode::kNotXmlRow);
}

// Every sub-row of a row with an XML form has one too, so a document never reaches a class the
// reader does not know.
TEST(ConfigRowsTest, SubRowsOfXmlRowsHaveXmlForms) {
  int xml_rows = 0;
  for (const Message* prototype : SchemaClasses()) {
    if (!HasXmlForm(*prototype)) continue;
    ++xml_rows;
    const auto* d = prototype->GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      // Numbers, texts and enumerations have no class of their own to look up; only fields that
      // hold a message are checked.
      if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
      SCOPED_TRACE(std::string(f->full_name()));
      // The field gives just a descriptor, while HasXmlForm wants a message, so the factory behind
      // the row supplies the prototype of the sub-row's class.
      EXPECT_TRUE(HasXmlForm(
          *prototype->GetReflection()->GetMessageFactory()->GetPrototype(f->message_type())));
    }
  }
  // Without this count the test would also pass if HasXmlForm refused every class, as the inner
  // loop would then never run. Adding or removing a row with an XML form changes the number.
  EXPECT_EQ(xml_rows, 35);
}

}  // namespace
}  // namespace schema
