// The element tree: the root is the gauge's one static image, the dial
// (resource 0x1000), whose next-element list holds the moving elements; each
// of those is a needle or a moving image with no list of its own; every
// element names the gauge's own header, lies in writable data (the host
// writes into it) and holds zero in its host-owned and reserved fields.
// A needle's own fields and its scale are in needle_rules.cpp.
#include <cmath>
#include <string>

#include "host/check/needle_rules.h"
#include "host/check/rules.h"
#include "host/check/value_text.h"
#include "host/check/zero_fields.h"
#include "host/common.h"

namespace host {

namespace {

// The resource the root element must name: the dial face.
constexpr uint32_t kDialResource = 0x1000;

// Header fields the host fills in while it draws. previous_position spans a whole Point, so both
// of its words are checked.
constexpr ZeroField kElementHeaderZero[] = {
    {"previous_position", offsetof(ElementHeader, previous_position), sizeof(Point)},
    {"previous_element", offsetof(ElementHeader, previous_element), 4},
    {"extra_flags", offsetof(ElementHeader, extra_flags), 4},
    {"reserved word", offsetof(ElementHeader, reserved), 4},
};

constexpr ZeroField kStaticImageZero[] = {
    {"host-owned word", offsetof(StaticImageElement, host_owned), sizeof(StaticImageElement::host_owned)},
};

// All of a host variable but its token is the host's.
constexpr ZeroField VariableHostOwned(std::string_view name, size_t variable) {
  return {name, variable + offsetof(HostVariable, value_ptr), sizeof(HostVariable) - offsetof(HostVariable, value_ptr)};
}

constexpr ZeroField kMovingImageZero[] = {
    VariableHostOwned("source_x host-owned field", offsetof(MovingImageElement, source_x)),
    {"reserved word", offsetof(MovingImageElement, reserved), 4},
    VariableHostOwned("source_y host-owned field", offsetof(MovingImageElement, source_y)),
    {"host-owned word", offsetof(MovingImageElement, host_owned), sizeof(MovingImageElement::host_owned)},
};

void CheckElementHeader(const CheckContext& context, const ElementHeader& header, const std::string& subject,
                        Findings& findings) {
  // Every element, the root and each moving one, must point back at the header address the walk
  // found.
  if (header.gauge_header.raw != context.walk.header_address) {
    findings.Add(rule::kTree, subject,
                 "gauge_header is " + context.module.At(header.gauge_header.raw) + ", expected this gauge's header " +
                     context.module.At(context.walk.header_address));
  }
  ExpectZero(header, kElementHeaderZero, rule::kTree, subject, findings);
}

void CheckWritable(const CheckContext& context, uint32_t address, uint32_t size, const std::string& subject,
                   Findings& findings) {
  // WhyNotWritable gives a reason only when the range is not writable; otherwise no finding is
  // added.
  if (auto why = context.module.WhyNotWritable(address, size)) findings.Add(rule::kTree, subject, *why);
}

void CheckRoot(const CheckContext& context, Findings& findings) {
  // CheckTree calls this only when the walk read a root, so the dereference relies on that order.
  const StaticImageElement& root = *context.walk.root;
  const ElementHeader& header = root.header;
  const std::string subject = std::string(kRootName) + " at " + context.module.At(context.walk.root_address);
  if (header.resource_id != kDialResource) {
    findings.Add(rule::kTree, subject,
                 "resource_id is " + Hex(header.resource_id) + ", expected " + Hex(kDialResource) + " (the dial face)");
  }
  // Any nonzero coordinate among the four gives a single finding that shows both points.
  if (header.position.x != 0 || header.position.y != 0 || header.image_pivot.x != 0 || header.image_pivot.y != 0) {
    findings.Add(rule::kTree, subject,
                 "position " + PointText(header.position) + " and image_pivot " + PointText(header.image_pivot) +
                     ", expected both (0, 0): the dial is the gauge's background");
  }
  // A null list is reported, but the remaining root checks still run.
  if (header.next_elements.raw == 0) {
    findings.Add(rule::kTree, subject, "next_elements is null, expected the list of the gauge's moving elements");
  }
  CheckElementHeader(context, header, subject, findings);
  ExpectZero(root, kStaticImageZero, rule::kTree, subject, findings);
  CheckWritable(context, context.walk.root_address, sizeof(StaticImageElement), subject, findings);
}

void CheckPlacement(const CheckContext& context, const ElementHeader& header, const std::string& subject,
                    Findings& findings) {
  // Each bound is checked only when the context can give a size. When Dial() or Picture() returns
  // nothing, that check is skipped without a finding. The position is judged against the dial,
  // while the pivot is judged against the element's own picture.
  if (auto dial = context.Dial(); dial && !dial->Holds(header.position)) {
    findings.Add(rule::kTree, subject,
                 "position " + PointText(header.position) + " lies outside the " + dial->Text() + " dial");
  }
  if (auto picture = context.Picture(header.resource_id); picture && !picture->Holds(header.image_pivot)) {
    findings.Add(rule::kTree, subject,
                 "image_pivot " + PointText(header.image_pivot) + " lies outside its " + picture->Text() + " picture " +
                     Hex(header.resource_id));
  }
}

void CheckRange(double low, double high, const char* low_name, const char* high_name, const std::string& subject,
                Findings& findings) {
  // NaN fails explicitly, because every comparison with NaN is false and low > high alone would
  // let it pass. Equal bounds are accepted; min_x 10 with max_x 5 is reported.
  if (std::isnan(low) || std::isnan(high) || low > high) {
    findings.Add(rule::kTree, subject,
                 std::string(low_name) + " is " + ShortestNumber(low) + " and " + high_name + " " +
                     ShortestNumber(high) + ", expected " + low_name + " <= " + high_name);
  }
}

void CheckMovingImage(const MovingImageElement& image, const std::string& subject, Findings& findings) {
  ExpectZero(image, kMovingImageZero, rule::kTree, subject, findings);
  CheckRange(image.min_x, image.max_x, "min_x", "max_x", subject, findings);
  CheckRange(image.min_y, image.max_y, "min_y", "max_y", subject, findings);
}

void CheckMovingElement(const CheckContext& context, const ListedElement& listed, Findings& findings) {
  const MovingElement& element = listed.element;
  const ElementHeader& header = element.header();
  const std::string subject = ElementText(context.module.records(), listed);
  // A moving element with a list of its own is reported here, but the walk does not follow it.
  if (header.next_elements.raw != 0) {
    findings.Add(rule::kTree, subject,
                 "next_elements is " + context.module.At(header.next_elements.raw) +
                     ", expected null: only the root has a list of elements");
  }
  CheckElementHeader(context, header, subject, findings);
  CheckPlacement(context, header, subject, findings);
  // The kind decides both the rules applied and the size that must be writable:
  // sizeof(NeedleElement) or sizeof(MovingImageElement).
  if (element.needle()) {
    CheckNeedle(context, element, subject, findings);
    CheckWritable(context, element.address, sizeof(NeedleElement), subject, findings);
  } else {
    // Any element that is not a needle is treated as a moving image.
    CheckMovingImage(*element.image(), subject, findings);
    CheckWritable(context, element.address, sizeof(MovingImageElement), subject, findings);
  }
}

}  // namespace

void CheckTree(const CheckContext& context, Findings& findings) {
  // Without a root there are no tree findings at all, not even for moving elements the walk
  // listed.
  if (!context.walk.root) return;
  CheckRoot(context, findings);
  for (const ListedElement& listed : context.walk.moving) CheckMovingElement(context, listed, findings);
}

}  // namespace host
