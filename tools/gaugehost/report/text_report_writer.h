// The report as a readable outline: two spaces of indentation a level, each
// fact's label in a column of its own.
#pragma once

#include <ostream>

#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

class TextReportWriter : public ReportWriter {
 public:
  explicit TextReportWriter(std::ostream& out) : out_(out) {}

  void Section(std::string_view heading) override;
  void Fact(std::string_view key, Json value, std::optional<Line> line) override;
  void OutlineOnly(Line line) override;

 private:
  void BeginGroup(std::string_view key, std::optional<Line> heading) override;
  void BeginList(std::string_view key, bool indented) override;
  void End() override;
  void Write(const Line& line);

  std::ostream& out_;
  int level_ = 0;
  std::vector<int> opened_;  // what each open group or list added to the level
};

}  // namespace gaugehost
