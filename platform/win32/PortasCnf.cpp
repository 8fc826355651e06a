#include "PortasCnf.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace win32posix {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A piece of the line in quotes, short enough for a message box.
std::string Quote(std::string_view text) {
  constexpr std::size_t kLonger = 40;
  return "\"" + ShortForMessage(text, kLonger) + "\"";
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The file's text as bytes the lines are read from. A byte order mark says
// how the editor saved it; without one the bytes are taken as they are (a
// UTF-16 file without its mark then shows as a line with null bytes).
bool Decode(const std::string& bytes, std::string& text, PortsFile& file) {
  const auto starts = [&](std::string_view mark) { return bytes.starts_with(mark); };
  if (starts("\xEF\xBB\xBF")) {
    text = bytes.substr(3);
    return true;
  }
  const bool little = starts("\xFF\xFE");
  if (!little && !starts("\xFE\xFF")) {
    text = bytes;
    return true;
  }
  int line = 1;
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return little ? (second << 8 | first) : (first << 8 | second);
  };
  const auto fail = [&](const char* why) {
    file.ErrorLine = line;
    file.Error = why;
    return false;
  };
  text.clear();
  char32_t previous = 0;
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) return fail("o texto em UTF-16 termina no meio de um caractere");
    char32_t c = unitAt(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return fail("tem um caractere UTF-16 inválido");
    if (c >= 0xD800 && c <= 0xDBFF) {
      const char32_t low = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return fail("tem um caractere UTF-16 inválido");
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c == '\r' || (c == '\n' && previous != '\r')) ++line;
    previous = c;
    AppendUtf8(text, c);
  }
  return true;
}

// Why a line cannot be used, or empty when it is a comment, blank, or a
// port's line (which is then stored).
std::string ReadLine(std::string_view raw, int number, PortsFile& file) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return {};
  if (line.find('\0') != std::string_view::npos) {
    return "tem bytes nulos; salve o arquivo como texto (UTF-8 ou ANSI)";
  }
  const bool control = std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  });
  if (control) return "tem um caractere de controle";
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    return line.find(':') != std::string_view::npos
               ? "use \"=\", e não \":\", entre a porta e o dispositivo"
               : "falta o \"=\" entre a porta e o dispositivo";
  }
  const std::string_view name = Trim(line.substr(0, equals));
  const int port = ComPortNumber(std::string(name));
  if (port == 0) return Quote(name) + " não é uma porta; os nomes vão de COM1 a COM8";
  const std::string com = "COM" + std::to_string(port);
  const std::string_view device = Trim(line.substr(equals + 1));
  if (device.empty()) return com + " está sem dispositivo depois do \"=\"";
  std::string stored(device);
  if (IsNetworkPortText(device)) {
    std::string why;
    const std::optional<NetworkPort> network = ParseNetworkPort(device, why);
    if (!network) return why;
    stored = NetworkPortText(*network);
  } else if (device.front() != '/') {
    return "o dispositivo " + Quote(device) + " não é um caminho completo, como /dev/ttyUSB0";
  }
  int& seen = file.Lines[static_cast<std::size_t>(port - 1)];
  if (seen != 0) return com + " já aparece na linha " + std::to_string(seen);
  seen = number;
  file.Devices[static_cast<std::size_t>(port - 1)] = std::move(stored);
  return {};
}

bool HostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool Ipv6Char(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

}  // namespace

std::string ShortForMessage(std::string_view text, std::size_t longest) {
  if (text.size() <= longest) return std::string(text);
  // Back over at most the three continuation bytes a UTF-8 character has,
  // so the cut never leaves half a character for the message box to mangle.
  std::size_t cut = longest;
  const auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  for (int back = 0; back < 3 && cut > 0 && continuation(cut); ++back) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

bool IsNetworkPortText(std::string_view text) { return text.find("://") != std::string_view::npos; }

std::optional<NetworkPort> ParseNetworkPort(std::string_view text, std::string& why) {
  const auto fail = [&](std::string reason) -> std::optional<NetworkPort> {
    why = std::move(reason);
    return std::nullopt;
  };
  const std::string example = ", como tcp://painel-3:4001 ou rfc2217://192.168.0.20:2217";
  const std::size_t mark = text.find("://");
  if (mark == std::string_view::npos)
    return fail(Quote(text) + " não é um endereço de rede" + example);
  std::string scheme(text.substr(0, mark));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  NetworkPort port;
  if (scheme == "tcp") {
    port.Kind = NetworkKind::Tcp;
  } else if (scheme == "rfc2217") {
    port.Kind = NetworkKind::Rfc2217;
  } else {
    return fail(Quote(scheme + "://") +
                " não é um tipo de porta de rede; use tcp:// ou rfc2217://");
  }
  std::string_view rest = text.substr(mark + 3);
  if (rest.find_first_of(" \t") != std::string_view::npos) {
    return fail("o endereço " + Quote(text) + " tem espaços");
  }
  if (rest.find('@') != std::string_view::npos) {
    return fail("o endereço " + Quote(text) + " tem nome de usuário; deixe só servidor:porta" +
                example);
  }
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    return fail("o endereço " + Quote(text) + " tem algo depois da porta; deixe só servidor:porta");
  }
  std::string_view portText;
  bool hasPort = false;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      return fail("o endereço IPv6 em " + Quote(text) + " não fecha o colchete");
    }
    port.Host = std::string(rest.substr(1, close - 1));
    if (port.Host.empty() || port.Host.find(':') == std::string::npos ||
        !std::all_of(port.Host.begin(), port.Host.end(), Ipv6Char)) {
      return fail(Quote("[" + port.Host + "]") + " não é um endereço IPv6");
    }
    const std::string_view after = rest.substr(close + 1);
    hasPort = after.starts_with(':');
    if (!after.empty() && !hasPort) {
      return fail("depois do endereço IPv6 vem \":porta\" em " + Quote(text));
    }
    if (hasPort) portText = after.substr(1);
  } else {
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos) {
      return fail("um endereço IPv6 vai entre colchetes, como rfc2217://[fd00::7]:2217");
    }
    hasPort = colon != std::string_view::npos;
    port.Host = std::string(rest.substr(0, colon));
    if (hasPort) portText = rest.substr(colon + 1);
    if (port.Host.empty()) return fail("falta o servidor em " + Quote(text) + example);
    if (!std::all_of(port.Host.begin(), port.Host.end(), HostNameChar)) {
      return fail("o servidor " + Quote(port.Host) + " não é um nome nem um endereço");
    }
  }
  if (!hasPort || portText.empty()) {
    return fail("falta a porta TCP em " + Quote(text) + example);
  }
  unsigned long number = 0;
  for (const char c : portText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return fail("a porta TCP " + Quote(portText) + " não é um número de 1 a 65535");
    }
    number = std::min(number * 10 + static_cast<unsigned long>(c - '0'), 1000000UL);
  }
  if (number == 0 || number > 65535) {
    return fail("a porta TCP " + Quote(portText) + " não é um número de 1 a 65535");
  }
  port.Port = static_cast<std::uint16_t>(number);
  return port;
}

std::string NetworkPortText(const NetworkPort& port) {
  const bool v6 = port.Host.find(':') != std::string::npos;
  return std::string(port.Kind == NetworkKind::Tcp ? "tcp://" : "rfc2217://") +
         (v6 ? "[" + port.Host + "]" : port.Host) + ":" + std::to_string(port.Port);
}

int ComPortNumber(const std::string& name) {
  if (name.size() != 4) return 0;
  const bool com = std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
                   std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
                   std::toupper(static_cast<unsigned char>(name[2])) == 'M';
  return com && name[3] >= '1' && name[3] <= '8' ? name[3] - '0' : 0;
}

PortsFile ParsePortsFile(const std::string& bytes) {
  PortsFile file;
  std::string text;
  if (!Decode(bytes, text, file)) return file;
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // A line ends at CR LF, LF, or a CR alone, as editors that still save
    // old Mac text write it.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++number;
    std::string error = ReadLine(line, number, file);
    if (!error.empty()) {
      // Nothing of a damaged file is used.
      file.Devices = {};
      file.Lines = {};
      file.ErrorLine = number;
      file.Error = std::move(error);
      return file;
    }
  }
  return file;
}

}  // namespace win32posix
