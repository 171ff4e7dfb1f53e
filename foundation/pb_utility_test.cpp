#include "foundation/pb_utility.h"

#include <google/protobuf/type.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"

namespace foundation {
namespace {

using google::protobuf::Field;
using google::protobuf::Type;

Type SampleType() {
  Type t;
  t.set_name("Seat");
  t.add_oneofs("a<b>&c");
  t.add_oneofs("");
  Field* f = t.add_fields();
  f->set_kind(Field::TYPE_INT64);
  f->set_number(-3);
  f->set_name("chips");
  f->set_packed(true);
  t.mutable_source_context()->set_file_name("seat.proto");
  t.add_fields()->set_name("second");
  return t;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PBUtilityTest, BinaryFilesRoundTrip) {
  testing_support::TempDir dir("pb_utility");
  const std::string path = (dir / "seat.bin").string();
  ASSERT_TRUE(PBUtility::SavePbToBinFile(SampleType(), path));
  std::optional<Type> back = PBUtility::LoadPbFromBinFile<Type>(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->SerializeAsString(), SampleType().SerializeAsString());
  EXPECT_FALSE(PBUtility::LoadPbFromBinFile<Type>((dir / "none.bin").string()));
  std::ofstream(dir / "junk.bin", std::ios::binary) << "\xff\xff\xff";
  EXPECT_FALSE(PBUtility::LoadPbFromBinFile<Type>((dir / "junk.bin").string()));
  EXPECT_FALSE(PBUtility::SavePbToBinFile(SampleType(), (dir / "no/such/dir/x.bin").string()));
}

TEST(PBUtilityTest, XmlFilesUseTheElementForm) {
  testing_support::TempDir dir("pb_utility_xml");
  const std::string path = (dir / "seat.xml").string();
  ASSERT_TRUE(PBUtility::SavePbToXmlFile(SampleType(), path));
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Type>", 0), 0u) << text;
  EXPECT_EQ(text.find("xmlns"), std::string::npos);
  EXPECT_NE(text.find("<oneofs>\n    <string>a&lt;b&gt;&amp;c</string>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<kind>TYPE_INT64</kind>"), std::string::npos) << text;
  EXPECT_NE(text.find("<options />"), std::string::npos) << text;  // an empty list
  std::optional<Type> back = PBUtility::LoadPbFromXmlFile<Type>(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->SerializeAsString(), SampleType().SerializeAsString());

  google::protobuf::DoubleValue d;
  d.set_value(0.1);
  const std::string dpath = (dir / "d.xml").string();
  ASSERT_TRUE(PBUtility::SavePbToXmlFile(dpath, d));
  std::optional<google::protobuf::DoubleValue> dback =
      PBUtility::LoadPbFromXmlFile<google::protobuf::DoubleValue>(dpath);
  ASSERT_TRUE(dback);
  EXPECT_EQ(dback->value(), 0.1);
  // A document of another type, a bad value, broken XML and a missing file give nothing.
  EXPECT_FALSE(PBUtility::LoadPbFromXmlFile<Type>(dpath));
  struct Case {
    const char* xml;
  };
  for (const Case& c : {Case{"<Type><fields><Field><number>x</number></Field></fields></Type>"},
                        Case{"<Type><fields><Field><kind>NOPE</kind></Field></fields></Type>"},
                        Case{"<Type><name>open"}}) {
    std::ofstream(dir / "bad.xml") << c.xml;
    EXPECT_FALSE(PBUtility::LoadPbFromXmlFile<Type>((dir / "bad.xml").string())) << c.xml;
  }
  std::ofstream(dir / "extra.xml") << "<Type><name>n</name><unknown>1</unknown></Type>";
  std::optional<Type> extra = PBUtility::LoadPbFromXmlFile<Type>((dir / "extra.xml").string());
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->name(), "n");
  EXPECT_FALSE(PBUtility::LoadPbFromXmlFile<Type>((dir / "missing.xml").string()));
}

TEST(PBUtilityTest, PositionAsPoint) {
  struct Pos {
    float x() const { return 1; }
    float y() const { return 2; }
    float z() const { return 3; }
  };
  EXPECT_EQ(PBUtility::PBVector3ToVector3(Pos{}), (engine::Vector3{1, 2, 3}));
}

}  // namespace
}  // namespace foundation
