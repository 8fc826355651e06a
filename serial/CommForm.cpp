#include "CommForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "FonteJanela.h"
#include "QtVcl.h"

namespace {

// The radio-modem timing: the modem's receive line goes quiet, the tool
// waits, raises RTS for the front porch, sends, and keeps RTS up for the
// back porch.
QPixmap TimingDiagram(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);

  const int labelWidth = 22;
  const int lead = 8;
  const int left = labelWidth + lead;
  const int span = (width - left - 4) / 4;
  const int x[5] = {left, left + span, left + 2 * span, left + 3 * span, left + 4 * span};
  // Room for a phase name on two lines ("Front" over "Porch").
  const int top = 24;
  const int traceHeight = (height - top - 4) / 3;
  const char* phases[4] = {"Wait", "Front Porch", "Data", "Back Porch"};

  painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  for (int edge : x) painter.drawLine(edge, 2, edge, height - 2);
  painter.setPen(Qt::black);
  for (int i = 0; i < 4; ++i) {
    painter.drawText(QRect(x[i], 0, span, top), Qt::AlignCenter | Qt::TextWordWrap, phases[i]);
  }

  auto high = [&](int row) { return top + row * traceHeight + 4; };
  auto low = [&](int row) { return top + (row + 1) * traceHeight - 4; };
  const char* traces[3] = {"Rx", "Tx", "Rts"};
  for (int row = 0; row < 3; ++row) {
    painter.drawText(QRect(0, high(row), labelWidth, low(row) - high(row)), Qt::AlignCenter,
                     traces[row]);
  }
  painter.setPen(QPen(Qt::blue, 1));
  const int right = x[4] + 2;
  // Rx: the instrument's reply ends where Wait begins.
  painter.drawPolyline(QPolygon({QPoint(labelWidth, high(0)), QPoint(x[0], high(0)),
                                 QPoint(x[0], low(0)), QPoint(right, low(0))}));
  // Tx: idle but for the data.
  QPolygon tx({QPoint(labelWidth, low(1)), QPoint(x[2], low(1))});
  const int bit = std::max(2, span / 8);
  bool up = true;
  for (int at = x[2]; at + bit <= x[3]; at += bit, up = !up) {
    const int level = up ? high(1) : low(1);
    tx << QPoint(at, level) << QPoint(at + bit, level);
  }
  tx << QPoint(x[3], low(1)) << QPoint(right, low(1));
  painter.drawPolyline(tx);
  // Rts: up from Front Porch to the end of Back Porch.
  painter.drawPolyline(
      QPolygon({QPoint(labelWidth, low(2)), QPoint(x[1], low(2)), QPoint(x[1], high(2)),
                QPoint(x[4], high(2)), QPoint(x[4], low(2)), QPoint(right, low(2))}));
  return picture;
}

}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  // Named by its own title, not by the group box it stands in.
  setAccessibleName(caption);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setSpacing(0);
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_->addButton(button, i);
    // Items run down the first column, then down the next.
    grid->addWidget(button, i % rows, i / rows);
  }
}

int TRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button on; clearing needs it lifted a moment.
  buttons_->setExclusive(false);
  for (QAbstractButton* button : buttons_->buttons()) button->setChecked(false);
  buttons_->setExclusive(true);
}

std::vector<QWidget*> TRadioGroup::Botoes() const {
  std::vector<QWidget*> botoes;
  for (QAbstractButton* botao : buttons_->buttons()) botoes.push_back(botao);
  return botoes;
}

int TRadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) { setInputMask("000000; "); }

std::string TMaskEdit::Text() const {
  std::string text = vcl::Bytes(displayText());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void TMaskEdit::SetText(const std::string& text) { setText(vcl::Latin1(text)); }

TCommFrm::TCommFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("CommFrm");
  setWindowTitle("Parâmentros de comunicação");
  // The layout is laid out in pixels for the windows' small font.
  setFont(FonteJanela());
  setFixedSize(382, 292);
  setModal(true);

  GroupBox1 = new QGroupBox("Parâmetros básicos", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 4, 366, 94);
  ComboBox1 =
      AddList(GroupBox1, "ComboBox1", "Porta", {"COM 1", "COM 2", "COM 3", "COM 4"}, 10, 18);
  ComboBox2 = AddList(GroupBox1, "ComboBox2", "Baud Rate",
                      {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                       "38400", "56000", "57600", "115200"},
                      10, 42);
  ComboBox3 = AddList(GroupBox1, "ComboBox3", "Stop Bits", {"1", "1.5", "2"}, 10, 66);
  ComboBox4 = AddList(GroupBox1, "ComboBox4", "Palavra (bits)", {"5", "6", "7", "8"}, 190, 18);
  ComboBox5 = AddList(GroupBox1, "ComboBox5", "Paridade",
                      {"Nula", "Impar", "Par", "Mark", "Espaço"}, 190, 42);
  // In the free place under parity: beside the settings it finds.
  PbProcura = new QPushButton("Procurar instrumento…", GroupBox1);
  PbProcura->setObjectName("PbProcura");
  PbProcura->setGeometry(190, 66, 162, 22);
  PbProcura->hide();
  connect(PbProcura, &QPushButton::clicked, this, [this] { done(mrProcura); });

  GroupBox2 = new QGroupBox("Controle de fluxo", this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(8, 100, 366, 150);
  RadioGroup1 = new TRadioGroup("Rts input flow control",
                                {"Disable", "Enable", "Handshake", "Toggle"}, 2, GroupBox2);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->setGeometry(6, 16, 176, 52);
  RadioGroup2 =
      new TRadioGroup("Dtr input flow control", {"Disable", "Enable", "Handshake"}, 2, GroupBox2);
  RadioGroup2->setObjectName("RadioGroup2");
  RadioGroup2->setGeometry(6, 70, 176, 52);
  const char* boxNames[4] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};
  const char* boxCaptions[4] = {"Cts output flow control", "Dsr output flow control",
                                "Xon/Xoff output flow control", "Xon/Xoff input flow control"};
  QCheckBox* boxes[4];
  for (int i = 0; i < 4; ++i) {
    boxes[i] = new QCheckBox(boxCaptions[i], GroupBox2);
    boxes[i]->setObjectName(boxNames[i]);
    boxes[i]->setGeometry(188, 20 + 24 * i, 174, 20);
  }
  CheckBox1 = boxes[0];
  CheckBox2 = boxes[1];
  CheckBox3 = boxes[2];
  CheckBox4 = boxes[3];

  // Lies over exactly the radio groups and check boxes, hiding them while
  // radio-modem mode is chosen.
  PainelRadioModem = new QFrame(GroupBox2);
  PainelRadioModem->setObjectName("PainelRadioModem");
  PainelRadioModem->setGeometry(4, 14, 358, 110);
  PainelRadioModem->setFrameShape(QFrame::Panel);
  PainelRadioModem->setAutoFillBackground(true);
  MaskEdit1 = AddMaskEdit("MaskEdit1", "TimeOut", 6);
  MaskEdit4 = AddMaskEdit("MaskEdit4", "Wait", 32);
  MaskEdit2 = AddMaskEdit("MaskEdit2", "FrontPorch", 58);
  MaskEdit3 = AddMaskEdit("MaskEdit3", "BackPorch", 84);
  Panel1 = new QFrame(PainelRadioModem);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setGeometry(136, 4, 218, 102);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName("Image1");
  Image1->setGeometry(2, 2, 214, 98);
  Image1->setPixmap(TimingDiagram(214, 98));
  Image1->setAccessibleName("Diagrama de tempos do rádio modem");
  Image1->setAccessibleDescription(
      "Após o fim da recepção (Rx), espera Wait, liga o RTS por FrontPorch antes dos dados (Tx) "
      "e o mantém por BackPorch depois deles");
  PainelRadioModem->raise();
  // The controls under the panel are out of sight while it is shown, so
  // they leave the Tab chain and a screen reader's view with it; they keep
  // their state, which the presets may still change.
  PainelRadioModem->installEventFilter(this);
  // Shown by the settings it is opened with; none is radio-modem mode.
  PainelRadioModem->hide();

  SpeedButton1 = AddPreset("SpeedButton1", "Hd (Rts/Cts)", 6, &TCommFrm::SpeedButton1Click);
  SpeedButton1->setAccessibleDescription(
      "Controle de fluxo por hardware: RTS em handshake e saída controlada por CTS");
  SpeedButton2 = AddPreset("SpeedButton2", "Hd (Dtr/Dsr)", 78, &TCommFrm::SpeedButton2Click);
  SpeedButton2->setAccessibleDescription(
      "Controle de fluxo por hardware: DTR ligado e saída controlada por DSR");
  SpeedButton3 = AddPreset("SpeedButton3", "Sw (Xon/Xoff)", 150, &TCommFrm::SpeedButton3Click);
  SpeedButton3->setAccessibleDescription(
      "Controle de fluxo por software: Xon/Xoff na saída e na entrada");
  SpeedButton5 = AddPreset("SpeedButton5", "Rádio modem", 222, &TCommFrm::SpeedButton5Click);
  SpeedButton5->setAccessibleDescription(
      "Sem controle de fluxo, e os tempos do rádio modem (TimeOut, Wait, FrontPorch, BackPorch)");
  SpeedButton4 = AddPreset("SpeedButton4", "Nulo", 294, &TCommFrm::SpeedButton4Click);
  SpeedButton4->setAccessibleDescription(
      "Sem controle de fluxo: RTS e DTR desligados e nenhuma das opções de saída ou entrada");

  Button1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), "Grava", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(100, 258, 84, 26);
  Button1->setDefault(true);
  Button2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancela", this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(198, 258, 84, 26);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  OrdemTab();
}

void TCommFrm::OrdemTab() {
  // Left to right, then top to bottom: the lists in two columns, the
  // radio-modem times on the panel that lies over the flow controls, the
  // radio groups beside the check boxes, the presets, and the dialog's
  // buttons.
  const std::vector<QWidget*> ordem = {
      ComboBox1,    ComboBox4,    ComboBox2, ComboBox5,    ComboBox3,    MaskEdit1,
      MaskEdit4,    MaskEdit2,    MaskEdit3, RadioGroup1,  CheckBox1,    CheckBox2,
      RadioGroup2,  CheckBox3,    CheckBox4, SpeedButton1, SpeedButton2, SpeedButton3,
      SpeedButton5, SpeedButton4, Button1,   Button2};
  QWidget* anterior = nullptr;
  for (QWidget* controle : ordem) {
    // A radio group is visited through its buttons, which Qt treats as one
    // stop once one of them has had the focus.
    std::vector<QWidget*> paradas = {controle};
    if (auto* grupo = dynamic_cast<TRadioGroup*>(controle)) paradas = grupo->Botoes();
    for (QWidget* parada : paradas) {
      if (anterior) setTabOrder(anterior, parada);
      anterior = parada;
    }
  }
}

QComboBox* TCommFrm::AddList(QWidget* parent, const char* name, const QString& label,
                             const QStringList& items, int x, int y) {
  auto* caption = new QLabel(label, parent);
  caption->setGeometry(x, y + 2, 76, 18);
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->addItems(items);
  list->setGeometry(x + 78, y, 84, 20);
  caption->setBuddy(list);
  // A list is otherwise read by the value it shows.
  list->setAccessibleName(label);
  return list;
}

TMaskEdit* TCommFrm::AddMaskEdit(const char* name, const QString& label, int y) {
  auto* edit = new TMaskEdit(PainelRadioModem);
  edit->setObjectName(name);
  edit->setGeometry(6, y, 50, 20);
  // The times are milliseconds; the unit stands beside the digits.
  auto* unidade = new QLabel("ms", PainelRadioModem);
  unidade->setGeometry(57, y + 2, 16, 18);
  auto* caption = new QLabel(label, PainelRadioModem);
  caption->setGeometry(74, y + 2, 60, 18);
  caption->setBuddy(edit);
  edit->setAccessibleName(label + " (ms)");
  return edit;
}

QToolButton* TCommFrm::AddPreset(const char* name, const QString& caption, int x,
                                 void (TCommFrm::*handler)(QObject*)) {
  auto* button = new QToolButton(GroupBox2);
  button->setObjectName(name);
  button->setText(caption);
  button->setGeometry(x, 126, 70, 20);
  vcl::On(button, &QToolButton::clicked, this,
          [this, handler, button] { (this->*handler)(button); });
  return button;
}

void TCommFrm::SpeedButton1Click(QObject*) {
  RadioGroup1->SetItemIndex(2);
  CheckBox1->setChecked(true);
}

void TCommFrm::SpeedButton2Click(QObject*) {
  RadioGroup2->SetItemIndex(1);
  CheckBox2->setChecked(true);
}

void TCommFrm::SpeedButton3Click(QObject*) {
  CheckBox3->setChecked(true);
  CheckBox4->setChecked(true);
}

bool TCommFrm::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == PainelRadioModem &&
      (evento->type() == QEvent::ShowToParent || evento->type() == QEvent::HideToParent)) {
    const bool cobertos = evento->type() == QEvent::ShowToParent;
    for (QWidget* controle : std::initializer_list<QWidget*>{RadioGroup1, RadioGroup2, CheckBox1,
                                                             CheckBox2, CheckBox3, CheckBox4}) {
      controle->setHidden(cobertos);
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void TCommFrm::SpeedButton4Click(QObject*) {
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  CheckBox3->setChecked(false);
  CheckBox4->setChecked(false);
  RadioGroup1->SetItemIndex(0);
  RadioGroup2->SetItemIndex(0);
  PainelRadioModem->hide();
}

void TCommFrm::SpeedButton5Click(QObject* Sender) {
  SpeedButton4Click(Sender);
  PainelRadioModem->show();
}
