#include <gtest/gtest.h>

#include <clocale>

#include "Classes.h"
#include "SysUtils.h"

namespace {

struct IntCase {
  const char* text;
  bool ok;
  std::int32_t value;
};

TEST(TryStrToInt, FollowsTheRunTimeLibraryRules) {
  const IntCase cases[] = {
      {"150", true, 150},
      {"  42", true, 42},
      {"-5", true, -5},
      {"+7", true, 7},
      {"$10", true, 16},
      {"0x10", true, 16},
      {"0X1f", true, 31},
      {"x10", true, 16},
      {"X10", true, 16},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1.000", false, 0},
      {"12 ", false, 0},
      {"abc", false, 0},
      {"1e3", false, 0},
      {"0x", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t value = 0;
    EXPECT_EQ(vcl::TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(StrToInt, NamesTheTextThatIsNotANumber) {
  try {
    vcl::StrToInt("60 0");
    FAIL() << "no exception";
  } catch (const vcl::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'60 0' is not a valid integer value");
  }
}

struct FloatCase {
  const char* text;
  bool ok;
  double value;
};

TEST(TryStrToFloat, TakesThePointWhateverTheLocale) {
  // A comma locale must not change how "." is read.
  std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
  const FloatCase cases[] = {
      {"64.5", true, 64.5}, {" 0.5", true, 0.5},    {"-0.5", true, -0.5}, {"+3", true, 3},
      {"1e2", true, 100},   {"1.5E-1", true, 0.15}, {".5", true, 0.5},    {"5.", true, 5},
      {"", false, 0},       {"abc", false, 0},      {"1,5", false, 0},    {"1e", false, 0},
      {"1.5 ", false, 0},   {".", false, 0},        {"$10", false, 0},    {"--1", false, 0},
  };
  for (const auto& c : cases) {
    double value = -99;
    EXPECT_EQ(vcl::TryStrToFloat(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
  std::setlocale(LC_NUMERIC, "C");
}

class TOther : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "TOther"; }
};
class TThing : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "TThing"; }
};

TEST(TPersistent, RefusesACopyItCannotMake) {
  TOther other;
  TThing thing;
  try {
    thing.Assign(other);
    FAIL() << "no exception";
  } catch (const vcl::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TThing");
  }
}

}  // namespace
