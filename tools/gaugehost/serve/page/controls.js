// A control for every variable the modules read and a toggle for every
// failure key they declare, both lists as /panel gives them.

import { newElement } from "./dom.js";
import { ProblemLine } from "./problem_line.js";
import { decodeNumber, formatReading } from "./readings.js";
import { LatestSender, postFailure, postHandBack, postReading } from "./server.js";

const SWEEP_PERIOD_MS = 8000; // low to high and back
// After a person moves a control, what the feed drove before does not move
// it back while the server learns that the person holds it now.
const HELD_BY_HAND_MS = 1000;
// What drives a variable besides the page, as the control says.
const DRIVERS = new Map([
  ["feed", "from the feed"],
  ["replay", "from the replay"],
  ["hand", "held by hand"],
]);
const SWEEP_READINGS_PER_SECOND = 10;
const NUDGE = 0.01; // of the slider's range
const BIG_NUDGE = 0.1; // with Shift
const NUDGE_KEYS = new Map([
  ["ArrowUp", 1],
  ["ArrowRight", 1],
  ["ArrowDown", -1],
  ["ArrowLeft", -1],
]);

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

function readersText(gaugeIds, gaugeNames) {
  return gaugeIds.map((id) => gaugeNames.get(id) ?? `gauge ${id}`).join(", ");
}

// Where a triangle wave from 0 up to 1 and back stands at `phase` (in turns).
function triangle(phase) {
  const turn = phase - Math.floor(phase);
  return turn < 0.5 ? 2 * turn : 2 - 2 * turn;
}

class VariableControl {
  element;
  #variable;
  #value;
  #slider;
  #number;
  #sweep;
  #readers;
  #label;
  #problem;
  #sweepTimer = null;
  #sender;
  #lastPushed; // the reading sent last: a number, or {text} as typed
  #driver = null; // "feed", "replay" or "hand"; null for the page alone
  #source;
  #handBack;
  #setByHandAt = -Infinity;

  constructor(variable, gaugeNames, initialValue) {
    const token = variable.token;
    this.#sender = new LatestSender(
      (reading) => postReading(token, reading),
      (reading, held, error) => this.#settled(reading, held, error),
    );
    this.element = newElement("fieldset", { className: "variable" });
    const legend = newElement("legend", {}, this.element);
    newElement("span", { className: "token", textContent: `variable ${token}` }, legend);
    this.#label = newElement("span", { className: "label", hidden: true }, legend);
    this.#readers = newElement("span", { className: "readers" }, legend);
    this.#source = newElement("span", { className: "source", hidden: true }, legend);
    this.#handBack = newElement("button", { type: "button", className: "hand-back", hidden: true }, legend);
    this.#handBack.textContent = "hand back";
    this.#handBack.setAttribute("aria-label", `hand variable ${token} back`);
    const label = `variable ${token}`;
    this.#slider = newElement("input", { type: "range", id: `slider-${token}`, step: "any" }, this.element);
    this.#slider.setAttribute("aria-label", `${label}, slider`);
    this.#number = newElement(
      "input",
      { type: "text", id: `number-${token}`, inputMode: "decimal", spellcheck: false, autocomplete: "off" },
      this.element,
    );
    this.#number.setAttribute("aria-label", `${label}, reading (a number as --set takes it, 0x10 and NaN too)`);
    const sweepLabel = newElement("label", { className: "sweep" }, this.element);
    this.#sweep = newElement("input", { type: "checkbox", id: `sweep-${token}` }, sweepLabel);
    sweepLabel.append("sweep");
    this.#problem = new ProblemLine(this.element);
    this.#problem.element.id = `problem-${token}`;
    this.#value = initialValue;
    this.update(variable, gaugeNames);
    this.#listen();
  }

  // Takes a fresh /panel's range and readers, and the variable's name and
  // unit and what drives it, where the server tells them; the reading stays.
  update(variable, gaugeNames) {
    this.#variable = variable;
    this.#slider.min = variable.min;
    this.#slider.max = variable.max;
    this.#readers.textContent = readersText(variable.read_by, gaugeNames);
    const label = [variable.label, variable.unit && `(${variable.unit})`];
    this.#label.textContent = label.filter(Boolean).join(" ");
    this.#label.hidden = this.#label.textContent === "";
    this.#show(this.#value);
  }

  // Shows the reading the server holds, unless a sweep is sending its own.
  showHeld(variable) {
    if (!this.#sweep.checked) this.#show(decodeNumber(variable.value));
  }

  // Follows what drives the variable this tick: the feed's or the replay's
  // reading shows, unless a person has just moved the control; a variable
  // held by hand offers to be handed back.
  follow(driver, reading) {
    if (driver !== this.#driver) {
      this.#driver = driver;
      this.#source.textContent = DRIVERS.get(driver) ?? "";
      this.#source.hidden = !driver;
      this.#source.dataset.driver = driver ?? "";
      this.#handBack.hidden = driver !== "hand";
    }
    const recentlySet = performance.now() - this.#setByHandAt < HELD_BY_HAND_MS;
    if (reading !== undefined && driver !== "hand" && !recentlySet && !this.#sweep.checked) {
      this.#show(decodeNumber(reading));
    }
  }

  remove() {
    this.#stopSweep();
    this.element.remove();
  }

  #listen() {
    this.#slider.addEventListener("input", () => this.#set(this.#slider.valueAsNumber));
    this.#slider.addEventListener("keydown", (event) => this.#nudgeOnKey(event, true));
    this.#number.addEventListener("keydown", (event) => {
      if (event.key === "Enter") this.#takeTyped();
      else if (event.key === "ArrowUp" || event.key === "ArrowDown") this.#nudgeOnKey(event, false);
    });
    this.#number.addEventListener("change", () => this.#takeTyped());
    this.#number.addEventListener("input", () => {
      this.#stopSweep();
      this.#number.removeAttribute("aria-invalid");
    });
    this.#sweep.addEventListener("change", () => (this.#sweep.checked ? this.#startSweep() : this.#stopSweep()));
    this.#handBack.addEventListener("click", () => this.#giveBack());
  }

  async #giveBack() {
    try {
      await postHandBack(this.#variable.token);
      this.#setByHandAt = -Infinity;
      this.#problem.clear();
    } catch (error) {
      this.#problem.show(error);
    }
  }

  // A person's reading: it ends a sweep, as starting to type one does.
  #set(value) {
    this.#stopSweep();
    this.#send(value);
  }

  #send(value) {
    this.#show(value);
    this.#push(value);
  }

  #push(reading) {
    this.#lastPushed = reading;
    this.#setByHandAt = performance.now();
    this.#sender.push(reading);
  }

  // The server's word on a reading sent: typed text shows as the number it
  // read, unless something newer was sent since; a refusal shows its reason.
  #settled(reading, held, error) {
    const latest = reading === this.#lastPushed;
    if (error) {
      this.#problem.show(error);
      if (latest && typeof reading === "object") this.#number.setAttribute("aria-invalid", "true");
      return;
    }
    if (latest) this.#problem.clear();
    if (latest && typeof reading === "object") this.#show(held);
  }

  #show(value) {
    this.#value = value;
    const { min, max } = this.#variable;
    this.#slider.value = Number.isNaN(value) ? min : clamp(value, min, max);
    this.#number.value = formatReading(value);
    this.#number.removeAttribute("aria-invalid");
  }

  // What a person typed goes to the server as typed, to be read there as
  // the command line reads a number, the one place that syntax is kept.
  #takeTyped() {
    this.#stopSweep();
    this.#push({ text: this.#number.value.trim() });
  }

  // Up and Right raise the reading by a hundredth of the slider's range,
  // Down and Left lower it, a tenth with Shift; the slider keeps to its
  // range, the number box does not.
  #nudgeOnKey(event, withinRange) {
    const direction = NUDGE_KEYS.get(event.key);
    if (!direction) return;
    event.preventDefault();
    const { min, max } = this.#variable;
    const current = this.#value;
    const inRange = Number.isNaN(current) ? min : clamp(current, min, max);
    const start = withinRange || !Number.isFinite(current) ? inRange : current;
    const value = start + (max - min) * (event.shiftKey ? BIG_NUDGE : NUDGE) * direction;
    this.#set(withinRange ? clamp(value, min, max) : value);
  }

  // From the reading now (or low), up towards high and back, until stopped.
  #startSweep() {
    this.#stopSweep();
    this.#sweep.checked = true;
    const { low, high } = this.#variable;
    const startFraction = Number.isFinite(this.#value) && high !== low ? clamp((this.#value - low) / (high - low), 0, 1) : 0;
    const started = performance.now() - (startFraction / 2) * SWEEP_PERIOD_MS;
    this.#sweepTimer = setInterval(() => {
      const { low: from, high: to } = this.#variable;
      this.#send(from + (to - from) * triangle((performance.now() - started) / SWEEP_PERIOD_MS));
    }, 1000 / SWEEP_READINGS_PER_SECOND);
  }

  #stopSweep() {
    clearInterval(this.#sweepTimer);
    this.#sweepTimer = null;
    this.#sweep.checked = false;
  }
}

class FailureControl {
  element;
  #key;
  #box;
  #readers;
  #problem;

  constructor(failure, gaugeNames) {
    this.#key = failure.key;
    this.element = newElement("div", { className: "failure-control" });
    const label = newElement("label", { className: "failure" }, this.element);
    this.#box = newElement("input", { type: "checkbox", id: `failure-${failure.key}` }, label);
    newElement("span", { className: "token", textContent: `failure ${failure.key}` }, label);
    this.#readers = newElement("span", { className: "readers" }, label);
    this.#problem = new ProblemLine(this.element);
    this.#problem.element.id = `failure-problem-${failure.key}`;
    this.#box.addEventListener("change", () => this.#send());
    this.update(failure, gaugeNames);
  }

  update(failure, gaugeNames) {
    this.#box.checked = failure.active;
    this.#readers.textContent = readersText(failure.gauges, gaugeNames);
  }

  remove() {
    this.element.remove();
  }

  async #send() {
    const active = this.#box.checked;
    try {
      await postFailure(this.#key, active);
      this.#problem.clear();
    } catch (error) {
      this.#problem.show(error);
      this.#box.checked = !active;
    }
  }
}

// Keeps one control per item of `items` in `container`, in the list's order,
// reusing the control of an item that was there before.
function keepControls(container, controls, items, keyOf, create, gaugeNames) {
  const kept = new Map();
  for (const item of items) {
    const control = controls.get(keyOf(item));
    if (control) control.update(item, gaugeNames);
    kept.set(keyOf(item), control ?? create(item));
  }
  for (const [key, control] of controls) {
    if (!kept.has(key)) control.remove();
  }
  container.replaceChildren(...[...kept.values()].map((control) => control.element));
  return kept;
}

export class Controls {
  #variablesContainer;
  #failuresContainer;
  #variables = new Map();
  #failures = new Map();

  constructor(variablesContainer, failuresContainer) {
    this.#variablesContainer = variablesContainer;
    this.#failuresContainer = failuresContainer;
  }

  // Shows a fresh /panel's lists; a variable already shown keeps the reading
  // its control holds unless `showHeld` (as after the server was away,
  // perhaps restarted), a new one starts at the server's.
  show(panel, showHeld) {
    const gaugeNames = new Map(panel.gauges.map((gauge) => [gauge.id, gauge.name]));
    this.#variables = keepControls(
      this.#variablesContainer,
      this.#variables,
      panel.variables,
      (variable) => variable.token,
      (variable) => new VariableControl(variable, gaugeNames, decodeNumber(variable.value)),
      gaugeNames,
    );
    this.#failures = keepControls(
      this.#failuresContainer,
      this.#failures,
      panel.failures,
      (failure) => failure.key,
      (failure) => new FailureControl(failure, gaugeNames),
      gaugeNames,
    );
    if (showHeld) {
      for (const variable of panel.variables) this.#variables.get(variable.token).showHeld(variable);
    }
  }

  // Each tick: what the feed or the replay drives, and what a person holds.
  follow(inputs) {
    for (const [token, control] of this.#variables) {
      control.follow(inputs?.drivers?.[token] ?? null, inputs?.readings?.[token]);
    }
  }
}
