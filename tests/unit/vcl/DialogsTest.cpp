#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Guard.h"
#include "SysUtils.h"

namespace {

TEST(ScriptedDialogs, AnswersInOrderAndRunsCodeWhileTheBoxIsOpen) {
  vcl::ScopedScriptedDialogs boxes;
  bool openWhileAsked = false;
  boxes.Answer(vcl::mrNo);
  boxes.Answer(vcl::mrYes, [&] { openWhileAsked = boxes.shown().size() == 2; });
  EXPECT_EQ(vcl::MessageDlg("first", vcl::TMsgDlgType::mtWarning, vcl::mbYesNo), vcl::mrNo);
  EXPECT_EQ(vcl::MessageDlg("second", vcl::TMsgDlgType::mtWarning, vcl::mbYesNo), vcl::mrYes);
  EXPECT_TRUE(openWhileAsked);
  // Nothing scripted: OK boxes are acknowledged and still recorded.
  EXPECT_EQ(vcl::MessageDlg("third", vcl::TMsgDlgType::mtError, vcl::mbOK), vcl::mrOk);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(boxes.shown()[2].kind, vcl::TMsgDlgType::mtError);
}

TEST(Guard, ShowsWhatTheHandlerThrowsAndReturns) {
  vcl::ScopedScriptedDialogs boxes;
  bool after = false;
  vcl::Guard([] { throw vcl::EInOutError("Invalid numeric input"); });
  vcl::Guard([] { throw 42; });
  after = true;
  EXPECT_TRUE(after);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, "Invalid numeric input");
  EXPECT_TRUE(boxes.shown()[0].isException);
  EXPECT_EQ(boxes.shown()[1].text, "Unknown exception");
}

}  // namespace
