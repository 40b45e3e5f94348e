/*
 * Renders ReportWriter calls as an indented outline on a stream, ignoring every JSON key and
 * value. level_ counts indentation steps. opened_ records how much each open group or list added
 * to level_, so End subtracts exactly that amount.
 */
#include "tools/gaugehost/report/text_report_writer.h"

#include "support/printable.h"

namespace gaugehost {

namespace {

constexpr size_t kLabelWidth = 18;
constexpr int kStep = 2;  // spaces a level

}  // namespace

void TextReportWriter::Write(const Line& line) {
  out_ << std::string(static_cast<size_t>(kStep * level_), ' ');
  if (!line.label.empty()) {
    out_ << support::Printable(line.label)
         << std::string(line.label.size() < kLabelWidth ? kLabelWidth - line.label.size() : 1, ' ');
  }
  out_ << support::Printable(line.text) << "\n";
}

void TextReportWriter::Section(std::string_view heading) {
  // The heading is printed at column 0, and level_ is then set to 1 whatever scopes are open.
  level_ = 0;
  out_ << "\n" << heading << "\n";
  level_ = 1;
}

void TextReportWriter::BeginGroup(std::string_view, std::optional<Line> heading) {
  if (heading) Write(*heading);
  opened_.push_back(heading ? 1 : 0);
  level_ += opened_.back();
}

void TextReportWriter::BeginList(std::string_view, bool indented) {
  opened_.push_back(indented ? 1 : 0);
  level_ += opened_.back();
}

void TextReportWriter::End() {
  level_ -= opened_.back();
  opened_.pop_back();
}

void TextReportWriter::Fact(std::string_view, Json, std::optional<Line> line) {
  if (line) Write(*line);
}

void TextReportWriter::OutlineOnly(Line line) { Write(line); }

}  // namespace gaugehost
