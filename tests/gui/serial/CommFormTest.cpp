#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "CommCnf.h"
#include "CommForm.h"
#include "Comms.h"
#include "PtyLine.h"

namespace {

// Two lines for COM1 and COM2, a port on COM1 in the test folder, and a way
// to act on the modal dialog while ShowSetupDialog runs it.
class CommFormTest : public ::testing::Test {
 protected:
  CommFormTest() {
    folder.MapPort("COM1", com1.SlavePath());
    folder.MapPort("COM2", com2.SlavePath());
    port.Directory = folder.Path() + "\\";
    port.OnOpen = [this](vcl::TObject*) { events.push_back("open"); };
    port.OnClose = [this](vcl::TObject*) { events.push_back("close"); };
  }

  // Runs the dialog; `act` works on it while it is open and closes it.
  void RunDialog(const std::function<void(TCommFrm&)>& act) {
    bool reached = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<TCommFrm*>(QApplication::activeModalWidget());
      if (!dialog) return;
      reached = true;
      act(*dialog);
      // A test that forgot to close it must not hang the run.
      if (dialog->isVisible()) dialog->reject();
    });
    port.ShowSetupDialog();
    EXPECT_TRUE(reached) << "the dialog was not shown modally";
  }

  static void Press(TCommFrm& dialog, const char* name) {
    auto* button = dialog.findChild<QAbstractButton*>(name);
    ASSERT_NE(nullptr, button) << name;
    button->click();
  }

  TempFolder folder;
  PtyLine com1;
  PtyLine com2;
  // Outlives the port, whose destructor raises OnClose.
  std::vector<std::string> events;
  TComPort port;
};

}  // namespace

TEST_F(CommFormTest, ShowsThePortSettingsAndCancelLeavesThemButReopensThePort) {
  port.Port = COM2;
  port.BaudRate = br9600;
  port.FlowControl->ControlRts = rtsToggle;
  port.FlowControl->XonXoffIn = true;
  port.FlowControl->Wait = 123;
  port.Parity->Bits = prEven;
  port.Open();
  events.clear();

  RunDialog([this](TCommFrm& d) {
    EXPECT_FALSE(port.Connected()) << "the port is closed while the dialog is up";
    EXPECT_EQ(QString("Parâmentros de comunicação"), d.windowTitle());
    EXPECT_EQ(QSize(382, 292), d.size());
    EXPECT_EQ("COM 2", d.ComboBox1->currentText());
    EXPECT_EQ("9600", d.ComboBox2->currentText());
    EXPECT_EQ("1", d.ComboBox3->currentText());
    EXPECT_EQ("8", d.ComboBox4->currentText());
    EXPECT_EQ("Par", d.ComboBox5->currentText());
    EXPECT_EQ(3, d.RadioGroup1->ItemIndex());
    EXPECT_EQ(0, d.RadioGroup2->ItemIndex());
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_TRUE(d.CheckBox4->isChecked());
    EXPECT_TRUE(d.PainelRadioModem->isHidden());
    EXPECT_EQ("123", d.MaskEdit4->Text());
    EXPECT_EQ("0", d.MaskEdit1->Text());

    std::vector<QAbstractButton*> presets;
    for (const char* name :
         {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5"}) {
      auto* button = d.findChild<QAbstractButton*>(name);
      ASSERT_NE(nullptr, button) << name;
      // Reached with Tab, while a click leaves the focus where it was.
      EXPECT_EQ(Qt::TabFocus, button->focusPolicy()) << name;
      presets.push_back(button);
    }
    std::sort(presets.begin(), presets.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList order;
    for (auto* button : presets) order << button->text();
    EXPECT_EQ(QStringList({"Hd (Rts/Cts)", "Hd (Dtr/Dsr)", "Sw (Xon/Xoff)", "Rádio modem", "Nulo"}),
              order);

    d.ComboBox2->setCurrentIndex(0);
    Press(d, "SpeedButton5");
    Press(d, "Button2");
  });

  EXPECT_EQ((std::vector<std::string>{"close", "open"}), events);
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(br9600, port.BaudRate);
  EXPECT_EQ(rtsToggle, port.FlowControl->ControlRts);
  EXPECT_FALSE(port.RadioModem);
  EXPECT_FALSE(folder.Exists("Comm.Cnf"));
}

TEST_F(CommFormTest, PresetsSetOnlyTheirControls) {
  struct State {
    int rts, dtr;
    bool cts, dsr, xonOut, xonIn, panel;
  };
  const struct {
    std::vector<const char*> buttons;
    State expected;
  } cases[] = {
      {{"SpeedButton1"}, {2, 2, true, false, false, false, false}},
      {{"SpeedButton2"}, {3, 1, false, true, false, false, false}},
      {{"SpeedButton3"}, {3, 2, false, false, true, true, false}},
      {{"SpeedButton3", "SpeedButton4"}, {0, 0, false, false, false, false, false}},
      {{"SpeedButton3", "SpeedButton5"}, {0, 0, false, false, false, false, true}},
      {{"SpeedButton5", "SpeedButton1"}, {2, 0, true, false, false, false, true}},
      {{"SpeedButton5", "SpeedButton4"}, {0, 0, false, false, false, false, false}},
  };
  // Every case starts from RTS toggle, DTR handshake, no check box, no panel.
  port.FlowControl->ControlRts = rtsToggle;
  port.FlowControl->ControlDtr = dtrHandshake;
  for (const auto& c : cases) {
    RunDialog([&](TCommFrm& d) {
      for (const char* name : c.buttons) Press(d, name);
      const State got{d.RadioGroup1->ItemIndex(),     d.RadioGroup2->ItemIndex(),
                      d.CheckBox1->isChecked(),       d.CheckBox2->isChecked(),
                      d.CheckBox3->isChecked(),       d.CheckBox4->isChecked(),
                      !d.PainelRadioModem->isHidden()};
      const auto asTuple = [](const State& s) {
        return std::make_tuple(s.rts, s.dtr, s.cts, s.dsr, s.xonOut, s.xonIn, s.panel);
      };
      EXPECT_EQ(asTuple(c.expected), asTuple(got)) << c.buttons.back();
      Press(d, "Button2");
    });
  }
  EXPECT_EQ(rtsToggle, port.FlowControl->ControlRts) << "presets change only the dialog";
}

TEST_F(CommFormTest, GravaStoresTheChoicesWritesTheFileAndReopensOnTheNewPort) {
  port.Open();
  events.clear();
  RunDialog([](TCommFrm& d) {
    d.ComboBox1->setCurrentIndex(1);
    d.ComboBox2->setCurrentIndex(6);
    d.RadioGroup1->SetItemIndex(2);
    d.CheckBox1->setChecked(true);
    d.MaskEdit1->setText("600");
    EXPECT_EQ("600", d.MaskEdit1->Text()) << d.MaskEdit1->displayText().toStdString();
    Press(d, "Button1");
  });
  EXPECT_EQ((std::vector<std::string>{"close", "open"}), events);
  EXPECT_EQ(COM2, port.Port);
  EXPECT_EQ(br9600, port.BaudRate);
  EXPECT_EQ(rtsHandshake, port.FlowControl->ControlRts);
  EXPECT_TRUE(port.FlowControl->OutCtsFlow);
  EXPECT_EQ(600, port.FlowControl->TimeOutRx);
  EXPECT_EQ("1\r\n6\r\n0\r\n3\r\n0\r\n1\r\n0\r\n0\r\n0\r\n2\r\n0\r\n0\r\n600\r\n0\r\n0\r\n0\r\n",
            folder.FileText("Comm.Cnf"));
  EXPECT_TRUE(port.Connected());
  // The port now talks on COM2.
  port.WriteString("ok", true);
  EXPECT_EQ("ok", com2.Read(2, std::chrono::seconds(2)));

  RunDialog([](TCommFrm& d) {
    EXPECT_EQ(1, d.ComboBox1->currentIndex());
    EXPECT_EQ(6, d.ComboBox2->currentIndex());
    EXPECT_EQ(2, d.RadioGroup1->ItemIndex());
    EXPECT_TRUE(d.CheckBox1->isChecked());
    EXPECT_EQ("600", d.MaskEdit1->Text());
    Press(d, "Button2");
  });
}

TEST_F(CommFormTest, RadioModemModeIsStoredWithWhatThePresetsLeft) {
  const struct {
    std::vector<const char*> buttons;
    TRtsFlowControl rts;
    bool cts;
  } cases[] = {
      {{"SpeedButton5"}, rtsDisable, false},
      {{"SpeedButton5", "SpeedButton1"}, rtsHandshake, true},
  };
  for (const auto& c : cases) {
    port.FlowControl->ControlDtr = dtrEnable;
    port.FlowControl->XonXoffOut = true;
    RunDialog([&](TCommFrm& d) {
      for (const char* name : c.buttons) Press(d, name);
      d.MaskEdit2->setText("45");
      Press(d, "Button1");
    });
    EXPECT_TRUE(port.RadioModem);
    EXPECT_EQ(c.rts, port.FlowControl->ControlRts);
    EXPECT_EQ(c.cts, port.FlowControl->OutCtsFlow);
    EXPECT_EQ(dtrDisable, port.FlowControl->ControlDtr);
    EXPECT_FALSE(port.FlowControl->XonXoffOut);
    EXPECT_EQ(45, port.FlowControl->FrontPorch);
    TComPort reread;
    ASSERT_TRUE(CarregaParametrosComm(port.Directory, reread));
    EXPECT_TRUE(reread.RadioModem);
    EXPECT_EQ(c.rts, reread.FlowControl->ControlRts);
  }
}

TEST_F(CommFormTest, AnEmptyNumberStopsGravaBeforeTheFileAndTheReopen) {
  port.Open();
  events.clear();
  std::string error;
  try {
    RunDialog([](TCommFrm& d) {
      d.MaskEdit3->clear();
      Press(d, "Button1");
    });
  } catch (const vcl::EConvertError& e) {
    error = e.what();
  }
  EXPECT_EQ("'' is not a valid integer value", error);
  EXPECT_FALSE(folder.Exists("Comm.Cnf"));
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(std::vector<std::string>{"close"}, events);
}

int main(int argc, char** argv) {
  // Test discovery runs the program without the test environment.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
