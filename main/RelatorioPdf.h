// The commissioning report's pages: one function lays out a report's
// description on A4 pages as text (searchable and copyable in the PDF), with
// page breaks and page numbers.
#pragma once

#include <functional>
#include <string>

#include "Relatorio.h"

class QPainter;
class QPdfWriter;
class QRect;

namespace quorix {

// Draws the trend of the readings into the area given, in the painter's
// device coordinates.
using TDesenhaTendencia = std::function<void(QPainter& pintor, const QRect& area)>;

// Sets the writer to A4 and draws the whole report on it. The trend has its
// place when there are readings and `tendencia` is given.
void DesenhaRelatorio(QPdfWriter& pdf, const TDescricaoRelatorio& relatorio,
                      const TDesenhaTendencia& tendencia = {});

// The report as the bytes of a PDF document, ready for an atomic save.
std::string RelatorioPdf(const TDescricaoRelatorio& relatorio,
                         const TDesenhaTendencia& tendencia = {});

}  // namespace quorix
