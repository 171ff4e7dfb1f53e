#include "update/system_language.h"

#include <gtest/gtest.h>

#include <string>

#include "update/update_codes.h"

namespace update {
namespace {

struct TextCase {
  int code;
  std::string text;
};

TEST(SystemLanguageTest, TitlesByTitleType) {
  const TextCase cases[] = {
      {0, "Error"},        {1, "Update"},       {2, "Warning"}, {3, "NOTICE"},
      {4, "DISCONNECTED"}, {5, "MAINTENANCED"}, {6, ""},        {-1, ""},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(SystemLanguage::GetTitleMsg(c.code), c.text) << "title type " << c.code;
}

TEST(SystemLanguageTest, MessagesByIdAndNothingForOtherIds) {
  const TextCase cases[] = {
      {0, ""},
      {10000, "Start copying all files."},
      {10001, "Loading configuration..."},
      {10002, "Loading configuration completed"},
      {10003, "Checking resource...."},
      {10004, "Resource allocated, it will not affect your network...."},
      {10005, "Checking the software version...."},
      {10006, "Checking the resource version...."},
      {10007, "Updating reource...."},
      {10008, "Resource update completed."},
      {10009, "Downloading zip file"},
      {10010, "Unziping file, please wait for a second"},
      {9999, ""},
      {10011, ""},
      {CCommonErrCode::ERR_VERSION_CHECKRES, ""},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(SystemLanguage::GetSystemLang(c.code), c.text) << "message id " << c.code;
}

TEST(SystemLanguageTest, ErrorTextsWithTheDefaultFormForCodesWithout) {
  const std::string bang = "\xEF\xBC\x81";  // full-width exclamation mark U+FF01
  const std::string local = "Failed to load local configuration" + bang;
  const std::string services =
      "Failed to load services, updating profiles, please check the network" + bang;
  const TextCase cases[] = {
      {0, "(0)0"},
      {-22503, local},
      {-22504, local},
      {-22505, local},
      {-22506, services},
      {-22507, services},
      {-22508, "Failed to get updated configuration resource, please check the network" + bang},
      {-22509, "(-22509)-22509"},
      {-22510, "(-22510)-22510"},
      {-22511, "(-22511)-22511"},
      {-22512, "Unable to download.Please check your internet connection and try again!"},
      {-22513, "(-22513)-22513"},
      {-22514, "(-22514)-22514"},
      {-22515, "file error,please download again" + bang},
      {-22516, "Not connected to Wifi. Do you want to continue to download?"},
      {-22517, "No enouph Space,please clear up!"},
      {-22518, "(-22518)-22518"},
      {-22519, "(-22519)-22519"},
      {-22520, "(-22520)-22520"},
      {-22521, "(-22521)-22521"},
      {-22522, "(-22522)-22522"},
      {-22523, "Check resource version....."},
      {-22524, "(-22524)-22524"},
      {-22525, "New version available, please update before playing" + bang},
      {-22526, "A new version is available! Select 'Update' to open the store! "},
      {-22527, "(-22527)-22527"},
      {-22528, "(-22528)-22528"},
      {-22529, "(-22529)-22529"},
      {-22530, "The game server cannot be reached.Please check your internet connection."},
      {12345, "(12345)12345"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(SystemLanguage::GetErrorMsg(c.code), c.text) << "error code " << c.code;
}

}  // namespace
}  // namespace update
