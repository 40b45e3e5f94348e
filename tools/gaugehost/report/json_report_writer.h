// The report as one JSON document, laid out for people: two spaces a level,
// and a list or object of plain values (a point, a box, a short record) on
// one line.
#pragma once

#include <ostream>
#include <vector>

#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

class JsonReportWriter : public ReportWriter {
 public:
  JsonReportWriter() { open_.push_back(&document_); }

  void Section(std::string_view) override {}
  void Fact(std::string_view key, Json value, std::optional<Line> line) override;
  void OutlineOnly(Line) override {}

  const Json& document() const { return document_; }

 private:
  void BeginGroup(std::string_view key, std::optional<Line> heading) override;
  void BeginList(std::string_view key, bool indented) override;
  void End() override;
  Json& Add(std::string_view key, Json value);

  Json document_ = Json::object();
  std::vector<Json*> open_;  // the containers being filled, innermost last
};

// Writes `document` laid out as JsonReportWriter describes, and a newline.
void WriteJson(const Json& document, std::ostream& out);

}  // namespace gaugehost
