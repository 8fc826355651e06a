// The port map as technicians write it, Windows editors included, and the
// line that tells them what to do when a port does not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortOpening.h"
#include "PortasCnf.h"

namespace {

using win32posix::DescribeOpenFailure;
using win32posix::OpenProblem;
using win32posix::ParsePortsFile;
using win32posix::PortOpening;
using win32posix::PortsFile;

std::string Utf16(const std::u16string& text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

struct ParseCase {
  const char* what;
  std::string bytes;
  int port;            // the port looked at
  std::string device;  // its device; empty: no line
  int line;            // the line it is on, or the damaged line
  std::string error;   // the start of the reason; empty: the file is sound
};

TEST(PortasCnf, LinesAsEditorsWriteThem) {
  const ParseCase cases[] = {
      {"CR LF", "COM1=/dev/ttyUSB0\r\nCOM2=/dev/ttyS1\r\n", 2, "/dev/ttyS1", 2, ""},
      {"no end of line", "COM8=/dev/ttyACM0", 8, "/dev/ttyACM0", 1, ""},
      {"comments, blanks, case", "# mapa\r\n\r\n \tcom3 = /dev/serial/by-id/usb-A B \r\n", 3,
       "/dev/serial/by-id/usb-A B", 3, ""},
      {"no line for the port", "COM1=/dev/ttyUSB0\n", 4, "", 0, ""},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "COM1=/dev/ttyUSB0\r\n",
       1, "/dev/ttyUSB0", 1, ""},
      {"UTF-16 LE, a path beyond ASCII",
       Utf16(u"# Conversão\r\nCOM2=/dev/serial/by-id/usb-Açu\r\n", true), 2,
       "/dev/serial/by-id/usb-A\xC3\xA7u", 2, ""},
      {"UTF-16 BE, a character beyond 16 bits", Utf16(u"COM1=/dev/x\U0001F50C\n", false), 1,
       "/dev/x\xF0\x9F\x94\x8C", 1, ""},
      {"empty device", "COM1=/dev/ttyUSB0\nCOM2=  \n", 1, "", 2, "COM2 está sem dispositivo"},
      {"colon instead of equals", "COM1:\r\n", 1, "", 1, "use \"=\", e não \":\""},
      {"colon before the device", "COM1:/dev/ttyUSB0\n", 1, "", 1, "use \"=\""},
      {"no equals at all", "COM1 /dev/ttyUSB0\n", 1, "", 1, "falta o \"=\""},
      {"leading zero", "COM01=/dev/ttyUSB0\n", 1, "", 1, "\"COM01\" não é uma porta"},
      {"beyond COM8", "COM9=/dev/ttyUSB0\n", 1, "", 1, "\"COM9\" não é uma porta"},
      {"relative device", "COM1=ttyUSB0\n", 1, "", 1, "o dispositivo \"ttyUSB0\" não é um caminho"},
      {"second line for a port", "COM1=/dev/a\nCOM2=/dev/b\ncom1=/dev/c\n", 2, "", 3,
       "COM1 já aparece na linha 1"},
      {"UTF-16 without its mark",
       std::string("C\0O\0M\0"
                   "1\0=\0/\0d\0\n\0",
                   16),
       1, "", 1, "tem bytes nulos"},
      {"old Mac ends, a comment first", "# Quorix\rCOM1=/dev/ttyUSB0\r", 1, "/dev/ttyUSB0", 2, ""},
      {"old Mac ends, no comment", "COM1=/dev/a\rCOM2=/dev/b\r", 2, "/dev/b", 2, ""},
      {"every end in one file, a blank line between", "COM1=/dev/a\r\n\rCOM3=/dev/c\nCOM4=/dev/d",
       4, "/dev/d", 4, ""},
      {"old Mac ends, the damaged line counted", "COM1=/dev/a\r\rCOM1:\r", 1, "", 3, "use \"=\""},
      {"a control character", "COM1=/dev/a\x07\n", 1, "", 1, "tem um caractere de controle"},
      {"UTF-16 cut in a character", Utf16(u"COM1=/dev/a\r\nCOM2=/dev/b", true) + "x", 1, "", 2,
       "o texto em UTF-16 termina"},
      {"UTF-16 lone surrogate", Utf16(u"\n\nCOM1=/dev/a\xD800\n", true), 1, "", 3,
       "tem um caractere UTF-16 inválido"},
      {"UTF-16 lone surrogate after old Mac and CR LF ends",
       Utf16(u"#\r\r\nCOM1=/dev/a\xD800\r", true), 1, "", 3, "tem um caractere UTF-16 inválido"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PortsFile file = ParsePortsFile(c.bytes);
    const auto slot = static_cast<std::size_t>(c.port - 1);
    if (c.error.empty()) {
      EXPECT_EQ(file.Error, "");
      EXPECT_EQ(file.Devices[slot], c.device);
      EXPECT_EQ(file.Lines[slot], c.line);
    } else {
      EXPECT_EQ(file.Error.rfind(c.error, 0), 0u) << file.Error;
      EXPECT_EQ(file.ErrorLine, c.line);
      // Not even the sound lines of a damaged file are used.
      EXPECT_EQ(file.Devices[slot], "");
    }
  }
}

// Each reason names what the technician needs: the device and where its
// mapping came from, and the way out.
TEST(PortasCnf, EveryReasonSaysWhatToDo) {
  PortOpening mapped;
  mapped.Name = "COM1";
  mapped.Device = "/dev/ttyUSB0";
  mapped.PortsFile = "/home/t/quorix/Portas.Cnf";
  mapped.PortsFileFound = true;
  mapped.Line = 2;
  const auto with = [](PortOpening o, OpenProblem problem, auto&&... change) {
    o.Problem = problem;
    (change(o), ...);
    return o;
  };
  const auto unmapped = [](bool fileFound) {
    return [fileFound](PortOpening& o) {
      o.Device = "/dev/ttyS0";
      o.Line = 0;
      o.PortsFileFound = fileFound;
    };
  };
  const std::string at = "COM1 (/dev/ttyUSB0, linha 2 de /home/t/quorix/Portas.Cnf): ";
  const struct {
    const char* what;
    PortOpening opening;
    std::vector<std::string> says;
  } cases[] = {
      {"no such device",
       with(mapped, OpenProblem::NotFound),
       {at, "não existe", "corrija a linha 2 de /home/t/quorix/Portas.Cnf"}},
      {"no such device, no line",
       with(mapped, OpenProblem::NotFound, unmapped(true)),
       {"COM1 (/dev/ttyS0, pois /home/t/quorix/Portas.Cnf não tem linha COM1)", "não existe",
        "acrescente a /home/t/quorix/Portas.Cnf a linha COM1="}},
      {"no such device, no file",
       with(mapped, OpenProblem::NotFound, unmapped(false)),
       {"COM1 (/dev/ttyS0, pois não há /home/t/quorix/Portas.Cnf)",
        "acrescente a /home/t/quorix/Portas.Cnf a linha COM1="}},
      {"no permission",
       with(mapped, OpenProblem::NoPermission),
       {at, "sem permissão", "grupo dialout", "sudo adduser $USER dialout"}},
      {"in use",
       with(mapped, OpenProblem::Busy,
            [](PortOpening& o) {
              o.Holders = {{812, "minicom", false}, {907, "cat", false}};
            }),
       {at + "em uso por minicom (pid 812), cat (pid 907). Feche esses programas"}},
      {"in use by someone unseen, exclusively",
       with(mapped, OpenProblem::Busy, [](PortOpening& o) { o.Exclusive = true; }),
       {at + "em uso, em modo exclusivo, por outro programa"}},
      {"exclusive, with only the far end holding the line",
       with(mapped, OpenProblem::Busy,
            [](PortOpening& o) {
              o.Exclusive = true;
              o.Holders = {{733, "quorix-sim", true}};
            }),
       {at + "o modo exclusivo ficou ligado na linha, deixado por um programa que terminou",
        "Reinicie o programa da outra ponta da linha (por exemplo, o simulador): quorix-sim "
        "(pid 733)."}},
      {"exclusive, left on a device nobody holds, every process seen",
       with(mapped, OpenProblem::Busy, [](PortOpening& o) { NoteLeftover(o, false, false); }),
       {at + "o modo exclusivo ficou ligado, deixado por um programa que terminou sem "
             "desligá-lo (nenhum programa está com a porta aberta). Para desligá-lo, "
             "desconecte e reconecte o adaptador, ou abra a porta uma vez com este programa "
             "como root."}},
      {"exclusive on a device none of the user's programs holds, others out of sight",
       with(mapped, OpenProblem::Busy, [](PortOpening& o) { NoteLeftover(o, false, true); }),
       {at + "o modo exclusivo está ligado e nenhum programa seu está com a porta aberta: ou "
             "foi deixado por um programa que terminou sem desligá-lo, ou a porta está em uso "
             "por um programa de outro usuário (como o ModemManager). Para desligá-lo, "
             "desconecte e reconecte o adaptador, ou abra a porta uma vez com este programa "
             "como root."}},
      {"exclusive on a pseudo-terminal none of the user's programs holds, others out of sight",
       with(mapped, OpenProblem::Busy, [](PortOpening& o) { NoteLeftover(o, true, true); }),
       {at + "o modo exclusivo está ligado e nenhum programa seu está com a porta aberta: ou "
             "foi deixado por um programa que terminou sem desligá-lo, ou a porta está em uso "
             "por um programa de outro usuário. Para desligá-lo, reinicie o programa da outra "
             "ponta da linha (por exemplo, o simulador), ou abra a porta uma vez com este "
             "programa como root."}},
      {"not exclusive, with only the far end holding the line",
       with(mapped, OpenProblem::Busy,
            [](PortOpening& o) {
              o.Holders = {{733, "quorix-sim", true}};
            }),
       {at + "em uso por quorix-sim (pid 733). Feche esse programa"}},
      {"damaged line",
       with(mapped, OpenProblem::PortsFileDamaged,
            [](PortOpening& o) {
              o.Device.clear();
              o.Line = 3;
              o.Detail = "COM1 está sem dispositivo depois do \"=\"";
            }),
       {"Linha 3 de /home/t/quorix/Portas.Cnf: COM1 está sem dispositivo", "COM1=/dev/ttyUSB0"}},
      {"no port chosen",
       with(PortOpening{}, OpenProblem::NoSuchName),
       {"Nenhuma porta escolhida", "COM1 a COM8", "\"Porta serial\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string advice = DescribeOpenFailure(c.opening);
    for (const std::string& part : c.says)
      EXPECT_NE(advice.find(part), std::string::npos) << advice;
  }
}

// Names and paths that would run a message box off the screen show their
// start, and never half a character: the reader's quotes of a line, and the
// device in the advice.
TEST(PortasCnf, LongNamesAreCutBetweenCharactersInMessages) {
  const auto cedilhas = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\xC3\xA7";
    return text;
  };
  EXPECT_EQ(ParsePortsFile("x" + cedilhas(30) + "=/dev/a\n").Error,
            "\"x" + cedilhas(19) + "...\" não é uma porta; os nomes vão de COM1 a COM8");

  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const struct {
    std::string device;
    std::string shown;
  } cases[] = {
      {byId, byId},
      {"/dev/" + std::string(60 * 1024, 'a'), "/dev/" + std::string(115, 'a') + "..."},
      {"/dev/" + cedilhas(100), "/dev/" + cedilhas(57) + "..."},
  };
  PortOpening o;
  o.Name = "COM1";
  o.PortsFile = "/home/t/Portas.Cnf";
  o.PortsFileFound = true;
  o.Line = 1;
  o.Problem = OpenProblem::NotFound;
  for (const auto& c : cases) {
    o.Device = c.device;
    const std::string advice = DescribeOpenFailure(o);
    EXPECT_EQ(advice.rfind("COM1 (" + c.shown + ", linha 1 de /home/t/Portas.Cnf): ", 0), 0u)
        << advice.substr(0, 300);
  }
}

}  // namespace

namespace {

// A network port's line: what it maps to, or the start of the reason it is
// refused, always naming its line.
struct UrlCase {
  const char* line;
  std::string device;  // as stored; empty: refused
  std::string error;
};

TEST(PortasCnf, NetworkPortsAreReadAsAddressesOrRefusedWithTheirLine) {
  const UrlCase cases[] = {
      {"COM1=tcp://painel-3:4001", "tcp://painel-3:4001", ""},
      {"COM1 = RFC2217://192.168.0.20:2217 ", "rfc2217://192.168.0.20:2217", ""},
      {"COM1=rfc2217://[fd00::7]:2217", "rfc2217://[fd00::7]:2217", ""},
      {"COM1=tcp://[::1]:65535", "tcp://[::1]:65535", ""},
      {"COM1=tcp://painel-3", "", "falta a porta TCP em \"tcp://painel-3\""},
      {"COM1=tcp://painel-3:", "", "falta a porta TCP"},
      {"COM1=tcp://[fd00::7]", "", "falta a porta TCP"},
      {"COM1=tcp://painel-3:0", "", "a porta TCP \"0\" não é um número de 1 a 65535"},
      {"COM1=tcp://painel-3:65536", "", "a porta TCP \"65536\" não é"},
      {"COM1=tcp://painel-3:99999999999999999999", "", "a porta TCP \"99999999999999999999\""},
      {"COM1=tcp://painel-3:40a", "", "a porta TCP \"40a\" não é"},
      {"COM1=udp://painel-3:4001", "", "\"udp://\" não é um tipo de porta de rede"},
      {"COM1=telnet://painel-3:4001", "", "\"telnet://\" não é um tipo"},
      {"COM1=tcp://painel 3:4001", "", "o endereço \"tcp://painel 3:4001\" tem espaços"},
      {"COM1=tcp://admin@painel-3:4001", "", "o endereço \"tcp://admin@painel-3:4001\" tem nome"},
      {"COM1=tcp://admin:senha@painel-3:4001", "",
       "o endereço \"tcp://admin:senha@painel-3:4001\" tem nome"},
      {"COM1=tcp://painel-3:4001/porta1", "", "o endereço \"tcp://painel-3:4001/porta1\" tem algo"},
      {"COM1=tcp://:4001", "", "falta o servidor"},
      {"COM1=tcp://fd00::7:2217", "", "um endereço IPv6 vai entre colchetes"},
      {"COM1=tcp://[fd00::7:2217", "", "o endereço IPv6 em"},
      {"COM1=tcp://[painel]:2217", "", "\"[painel]\" não é um endereço IPv6"},
      {"COM1=tcp://[fd00::7]x:2217", "", "depois do endereço IPv6"},
      {"COM1=tcp://pai%nel:2217", "", "o servidor \"pai%nel\" não é um nome"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.line);
    const PortsFile file = ParsePortsFile(std::string("# painel\r\n") + c.line + "\r\n");
    if (c.error.empty()) {
      EXPECT_EQ(file.Error, "");
      EXPECT_EQ(file.Devices[0], c.device);
      EXPECT_EQ(file.Lines[0], 2);
    } else {
      EXPECT_EQ(file.Error.rfind(c.error, 0), 0u) << file.Error;
      EXPECT_EQ(file.ErrorLine, 2);
      EXPECT_EQ(file.Devices[0], "");
    }
  }
}

// The connection's failures are told with the port and its address, the
// way the port's error box shows them in its second line.
TEST(PortasCnf, NetworkFailuresNameThePortAndItsAddress) {
  PortOpening o;
  o.Name = "COM1";
  o.Device = "tcp://painel-3:4001";
  o.Network = win32posix::NetworkPort{win32posix::NetworkKind::Tcp, "painel-3", 4001};
  o.PortsFile = "/home/t/quorix/Portas.Cnf";
  o.PortsFileFound = true;
  o.Line = 1;
  const struct {
    OpenProblem problem;
    std::string says;
  } cases[] = {
      {OpenProblem::Refused, "COM1 (tcp://painel-3:4001): conexão recusada"},
      {OpenProblem::UnknownHost, "COM1 (tcp://painel-3:4001): servidor desconhecido"},
      {OpenProblem::Unreachable, "COM1 (tcp://painel-3:4001): servidor inalcançável"},
      {OpenProblem::ComPortRefused,
       "COM1 (tcp://painel-3:4001): o servidor recusou a opção COM-PORT (RFC 2217); se ele está "
       "em modo TCP bruto, use tcp://"},
  };
  for (const auto& c : cases) {
    o.Problem = c.problem;
    EXPECT_EQ(DescribeOpenFailure(o), c.says);
  }
  o.Problem = OpenProblem::ConnectTimedOut;
  o.Detail = "3 s";
  EXPECT_EQ(DescribeOpenFailure(o), "COM1 (tcp://painel-3:4001): o servidor não respondeu em 3 s");
}

}  // namespace
