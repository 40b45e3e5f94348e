// Readings as the server's JSON carries them: a number, or one of the
// strings "NaN", "Infinity" and "-Infinity" that JSON has no number for.
// Text a person types is not read here: the server reads it, as the command
// line reads a number.

// A reading as JSON can carry it.
export function encodeReading(value) {
  if (Number.isFinite(value)) return value;
  if (Number.isNaN(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

// A number from the server's JSON; anything else (null) reads as NaN.
export function decodeNumber(value) {
  if (typeof value === "number") return value;
  if (value === "Infinity") return Infinity;
  if (value === "-Infinity") return -Infinity;
  return NaN;
}

// The text a number box shows for a reading: six significant digits at most,
// so that a sweep's readings stay legible.
export function formatReading(value) {
  if (!Number.isFinite(value)) return String(value);
  return String(Number(value.toPrecision(6)));
}
