// The panel's zoom: fitted to the room the panel has (the default, and what
// Fit returns to), following the window as it changes; or a zoom typed, or
// asked for by ?zoom= in the address. A zoom that cannot be had is refused
// beside the box, saying what can.

import { ZOOM_RANGE } from "./panel_view.js";

export class ZoomControl {
  #panelView;
  #room;
  #box;
  #problem;
  #fitting = true;

  // `room()` tells the room the panel has, {width, height} in CSS pixels;
  // `box`, `fit` and `problem` are the page's zoom box, Fit button and the
  // line for a refusal, none of them in the cockpit view.
  constructor(panelView, room, { box, fit, problem }) {
    this.#panelView = panelView;
    this.#room = room;
    this.#box = box;
    this.#problem = problem;
    box?.addEventListener("change", () => this.#take(box.valueAsNumber, box.value));
    box?.addEventListener("input", () => this.#clearProblem());
    fit?.addEventListener("click", () => {
      this.#fitting = true;
      this.follow();
    });
  }

  // The first panel shown: at the zoom the address asks for, or fitted.
  start() {
    const asked = new URLSearchParams(location.search).get("zoom");
    if (asked !== null && this.#box) {
      this.#take(Number.parseFloat(asked), asked);
    } else {
      this.follow();
    }
  }

  // Keeps a fitted panel fitted as its room or the panel changes.
  follow() {
    if (!this.#fitting) return;
    const { width, height } = this.#room();
    this.#set(this.#panelView.zoomToFit(width, height));
  }

  #take(zoom, typed) {
    const max = this.#panelView.maxZoom;
    if (!(zoom >= ZOOM_RANGE.min && zoom <= max)) {
      this.#showProblem(`zoom ${JSON.stringify(String(typed))} is not one from ${ZOOM_RANGE.min} to ${round(max)}`);
      return;
    }
    this.#fitting = false;
    this.#set(zoom);
  }

  #set(zoom) {
    this.#clearProblem();
    if (this.#box) {
      this.#box.min = ZOOM_RANGE.min;
      this.#box.max = round(this.#panelView.maxZoom);
      this.#box.value = String(round(zoom));
    }
    if (zoom !== this.#panelView.zoom) this.#panelView.setZoom(zoom);
  }

  #showProblem(text) {
    if (!this.#problem) return;
    this.#problem.textContent = text;
    this.#problem.hidden = false;
    this.#box.setAttribute("aria-invalid", "true");
  }

  #clearProblem() {
    if (!this.#problem) return;
    this.#problem.hidden = true;
    this.#box.removeAttribute("aria-invalid");
  }
}

// Four significant digits, enough to read and to type back.
function round(zoom) {
  return Number(zoom.toPrecision(4));
}
