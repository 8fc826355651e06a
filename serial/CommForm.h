// The serial settings dialog: port, speed, framing, parity, flow control
// with five presets, and the radio-modem timing numbers.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <string>
#include <vector>

// A group of radio buttons laid out in columns, chosen by item number; -1
// when none is chosen.
class TRadioGroup : public QGroupBox {
 public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const;
  // Its buttons, item by item.
  std::vector<QWidget*> Botoes() const;

 private:
  QButtonGroup* buttons_;
};

// Up to six digits; unfilled places show as blanks.
class TMaskEdit : public QLineEdit {
 public:
  explicit TMaskEdit(QWidget* parent);
  // The digits without the trailing blanks, as the conversion sees them.
  std::string Text() const;
  void SetText(const std::string& text);
};

class TCommFrm : public QDialog {
 public:
  explicit TCommFrm(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QComboBox* ComboBox3;
  QComboBox* ComboBox4;
  QComboBox* ComboBox5;
  QGroupBox* GroupBox2;
  TRadioGroup* RadioGroup1;
  TRadioGroup* RadioGroup2;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox4;
  QFrame* PainelRadioModem;
  TMaskEdit* MaskEdit1;
  TMaskEdit* MaskEdit4;
  TMaskEdit* MaskEdit2;
  TMaskEdit* MaskEdit3;
  QFrame* Panel1;
  QLabel* Image1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton4;
  QPushButton* Button1;
  QPushButton* Button2;
  // "Procurar instrumento…", hidden unless the port's owner can search;
  // it closes the dialog with the result mrProcura.
  QPushButton* PbProcura;
  static constexpr int mrProcura = 2;

  // Presets: they change the controls only; nothing reaches the port before
  // "Grava".
  void SpeedButton1Click(QObject* Sender);
  void SpeedButton2Click(QObject* Sender);
  void SpeedButton3Click(QObject* Sender);
  void SpeedButton4Click(QObject* Sender);
  void SpeedButton5Click(QObject* Sender);

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QComboBox* AddList(QWidget* parent, const char* name, const QString& label,
                     const QStringList& items, int x, int y);
  TMaskEdit* AddMaskEdit(const char* name, const QString& label, int y);
  // The Tab key's way through the dialog, in screen order.
  void OrdemTab();
  QToolButton* AddPreset(const char* name, const QString& caption, int x,
                         void (TCommFrm::*handler)(QObject*));
};
