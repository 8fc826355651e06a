// The port's settings dialog run: close the port, let the technician choose,
// store the choices and the settings file, open the port again.
#include <memory>

#include "CommCnf.h"
#include "CommForm.h"
#include "Comms.h"
#include "SysUtils.h"

namespace {

// A list that shows no selected item (a stored value outside it) leaves the
// setting as it was, so the port never takes the -1 of an empty choice.
template <class E>
void Take(E& setting, int itemIndex) {
  if (itemIndex >= 0) setting = static_cast<E>(itemIndex);
}

}  // namespace

void TComPort::ShowSetupDialog() {
  Close();
  auto dialog = std::make_unique<TCommFrm>();
  dialog->PainelRadioModem->setHidden(!RadioModem);
  Parity->ActiveBits = Parity->Bits;

  dialog->ComboBox1->setCurrentIndex(Port);
  dialog->ComboBox2->setCurrentIndex(BaudRate);
  dialog->ComboBox3->setCurrentIndex(StopBits);
  dialog->ComboBox4->setCurrentIndex(DataBits);
  dialog->ComboBox5->setCurrentIndex(Parity->ActiveBits);
  dialog->RadioGroup1->SetItemIndex(FlowControl->ControlRts);
  dialog->RadioGroup2->SetItemIndex(FlowControl->ControlDtr);
  dialog->CheckBox1->setChecked(FlowControl->OutCtsFlow);
  dialog->CheckBox2->setChecked(FlowControl->OutDsrFlow);
  dialog->CheckBox3->setChecked(FlowControl->XonXoffOut);
  dialog->CheckBox4->setChecked(FlowControl->XonXoffIn);
  dialog->MaskEdit1->SetText(vcl::IntToStr(FlowControl->TimeOutRx));
  dialog->MaskEdit2->SetText(vcl::IntToStr(FlowControl->FrontPorch));
  dialog->MaskEdit3->SetText(vcl::IntToStr(FlowControl->BackPorch));
  dialog->MaskEdit4->SetText(vcl::IntToStr(FlowControl->Wait));
  dialog->PbProcura->setVisible(static_cast<bool>(OnProcuraInstrumento));

  const int result = dialog->exec();
  if (result == QDialog::Accepted) {
    RadioModem = !dialog->PainelRadioModem->isHidden();
    Take(Port, dialog->ComboBox1->currentIndex());
    Take(BaudRate, dialog->ComboBox2->currentIndex());
    Take(StopBits, dialog->ComboBox3->currentIndex());
    Take(DataBits, dialog->ComboBox4->currentIndex());
    Take(Parity->ActiveBits, dialog->ComboBox5->currentIndex());
    FlowControl->OutCtsFlow = dialog->CheckBox1->isChecked();
    FlowControl->OutDsrFlow = dialog->CheckBox2->isChecked();
    FlowControl->XonXoffOut = dialog->CheckBox3->isChecked();
    FlowControl->XonXoffIn = dialog->CheckBox4->isChecked();
    Take(FlowControl->ControlRts, dialog->RadioGroup1->ItemIndex());
    Take(FlowControl->ControlDtr, dialog->RadioGroup2->ItemIndex());
    FlowControl->TimeOutRx = vcl::StrToInt(dialog->MaskEdit1->Text());
    FlowControl->FrontPorch = vcl::StrToInt(dialog->MaskEdit2->Text());
    FlowControl->BackPorch = vcl::StrToInt(dialog->MaskEdit3->Text());
    FlowControl->Wait = vcl::StrToInt(dialog->MaskEdit4->Text());
    Parity->Bits = Parity->ActiveBits;
    // The controls now hold exactly what the port holds, so the file is
    // written from the port; its Tag names the file.
    WriteCommCnf(*this);
  }
  dialog.reset();
  Open();
  if (result == TCommFrm::mrProcura) OnProcuraInstrumento();
}
