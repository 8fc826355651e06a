#include "CommCnf.h"

#include <filesystem>

#include "Arquivos.h"
#include "SysUtils.h"

namespace {

// Reads whole numbers the way the run-time library reads a text file: blanks
// and line ends before a value are skipped, the value ends at the next blank
// or line end, the rest of its line is dropped, and past the end every value
// is 0.
class TValueReader {
 public:
  explicit TValueReader(const std::string& text) : text_(text) {}

  std::int32_t Next() {
    while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSeparator(text_[pos_])) ++pos_;
    const std::string token = text_.substr(start, pos_ - start);
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    std::int32_t value = 0;
    if (!vcl::TryStrToInt(token, value)) throw vcl::EInOutError("Invalid numeric input");
    return value;
  }

  bool NextBoolean() {
    const std::int32_t value = Next();
    if (value != 0 && value != 1) throw vcl::ERangeError();
    return value == 1;
  }

 private:
  static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  const std::string& text_;
  std::size_t pos_ = 0;
};

// Enumerations take the stored byte without a range test; Open refuses what
// the device cannot take.
template <class E>
E Ordinal(std::int32_t value) {
  return static_cast<E>(static_cast<std::uint8_t>(value));
}

}  // namespace

std::string CommCnfFileName(int Tag) {
  switch (Tag) {
    case 0:
      return "Comm.Cnf";
    case 1:
      return "Comm2.Cnf";
    case 2:
      return "Comm3.Cnf";
    case 3:
      return "Comm4.Cnf";
    default:
      return {};
  }
}

std::string JoinSettingsPath(const std::string& Directory, const std::string& FileName) {
  std::string path = Directory + "\\" + FileName;
#ifndef _WIN32
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
#endif
  return path;
}

void ReadCommCnf(const std::string& Text, TComPort& Port) {
  TValueReader in(Text);
  Port.Port = Ordinal<TPortType>(in.Next());
  Port.BaudRate = Ordinal<TBaudRate>(in.Next());
  Port.StopBits = Ordinal<TStopBits>(in.Next());
  Port.DataBits = Ordinal<TDataBits>(in.Next());
  Port.Parity->Bits = Ordinal<TParityBits>(in.Next());
  Port.FlowControl->OutCtsFlow = in.NextBoolean();
  Port.FlowControl->OutDsrFlow = in.NextBoolean();
  Port.FlowControl->XonXoffOut = in.NextBoolean();
  Port.FlowControl->XonXoffIn = in.NextBoolean();
  Port.FlowControl->ControlRts = Ordinal<TRtsFlowControl>(in.Next());
  Port.FlowControl->ControlDtr = Ordinal<TDtrFlowControl>(in.Next());
  Port.RadioModem = in.NextBoolean();
  Port.FlowControl->TimeOutRx = in.Next();
  Port.FlowControl->FrontPorch = in.Next();
  Port.FlowControl->BackPorch = in.Next();
  Port.FlowControl->Wait = in.Next();
}

std::string FormatCommCnf(const TComPort& Port) {
  const TFlowControl& flow = *Port.FlowControl;
  const std::int64_t values[] = {
      Port.Port,         Port.BaudRate,   Port.StopBits,   Port.DataBits,
      Port.Parity->Bits, flow.OutCtsFlow, flow.OutDsrFlow, flow.XonXoffOut,
      flow.XonXoffIn,    flow.ControlRts, flow.ControlDtr, Port.RadioModem,
      flow.TimeOutRx,    flow.FrontPorch, flow.BackPorch,  flow.Wait};
  std::string text;
  for (std::int64_t value : values) text += vcl::IntToStr(value) + "\r\n";
  return text;
}

bool CarregaParametrosComm(const std::string& StartDir, TComPort& Port) {
  const std::string path = JoinSettingsPath(StartDir, "Comm.Cnf");
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return false;
  // Sixteen short lines: whatever lies past this many bytes is no setting,
  // and a huge file must not stall the start-up.
  constexpr std::size_t kMaxCommCnf = 64 * 1024;
  std::string text;
  if (!vcl::ReadFileHead(path, kMaxCommCnf, text)) throw vcl::EInOutError("File access denied");
  ReadCommCnf(text, Port);
  return true;
}

bool WriteCommCnf(const TComPort& Port) {
  const std::string name = CommCnfFileName(Port.Tag);
  if (name.empty()) return false;
  return vcl::SaveFileAtomically(JoinSettingsPath(Port.Directory, name), FormatCommCnf(Port));
}
