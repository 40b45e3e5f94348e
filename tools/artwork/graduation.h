// An evenly divided scale: labelled marks a fixed angle apart, each interval
// split into equal divisions, clockwise from straight up.
#pragma once

namespace artwork {

struct Graduation {
  double degrees_per_label;
  int divisions_per_label;
  int intervals;  // between the first label and the last

  int MarkCount() const { return intervals * divisions_per_label + 1; }
  double BearingOf(int mark) const { return mark * degrees_per_label / divisions_per_label; }
  bool IsLabelled(int mark) const { return mark % divisions_per_label == 0; }
  int LabelOf(int mark) const { return mark / divisions_per_label; }
};

}  // namespace artwork
