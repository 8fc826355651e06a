// Reads a readings file back the way a spreadsheet takes it: ";" between
// fields, CR LF after every record, a field that holds ";", a quote or a line
// end in quotes with its quotes doubled. Strict where a spreadsheet guesses:
// a quote inside an unquoted field, text after a closing quote, a CR or LF
// outside quotes that is not one CR LF, or a last record without its CR LF
// makes the whole text unreadable, since a file with one of them would not
// read back as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using RegistrosCsv = std::vector<std::vector<std::string>>;

inline std::optional<RegistrosCsv> LeCsv(std::string_view texto) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (texto.starts_with(kBom)) texto.remove_prefix(kBom.size());
  RegistrosCsv registros;
  std::vector<std::string> campos;
  std::size_t i = 0;
  while (i < texto.size()) {
    std::string campo;
    if (texto[i] == '"') {
      ++i;
      for (;;) {
        if (i == texto.size()) return std::nullopt;
        if (texto[i] == '"') {
          if (i + 1 < texto.size() && texto[i + 1] == '"') {
            campo += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        campo += texto[i++];
      }
    } else {
      while (i < texto.size() && texto[i] != ';' && texto[i] != '\r' && texto[i] != '\n') {
        if (texto[i] == '"') return std::nullopt;
        campo += texto[i++];
      }
    }
    campos.push_back(std::move(campo));
    if (i < texto.size() && texto[i] == ';') {
      ++i;
      // A ";" at the very end leaves a record without its line end.
      if (i == texto.size()) return std::nullopt;
      continue;
    }
    if (texto.substr(i, 2) != "\r\n") return std::nullopt;
    i += 2;
    registros.push_back(std::move(campos));
    campos.clear();
  }
  return registros;
}
