// The panel: every gauge of /panel side by side at one zoom, each fed its
// part of a tick's state and drawn on the animation frames.

import { GaugeView, forgetPicturesExcept, pictureUrlsOf } from "./gauge_view.js";

const FIT_STEPS_PER_UNIT = 100; // a fitted zoom is a whole number of hundredths

// The place of a gauge that does not run (a module being rebuilt, or one
// that cannot be loaded), at zoom 1 in CSS pixels: that of the largest gauge
// that runs, so that its fault can be read there. With none running, the
// style sheet gives the fault room for its text.
function placeholderOf(gauges) {
  const place = { width: 0, height: 0 };
  for (const gauge of gauges) {
    if (!gauge.dial) continue;
    place.width = Math.max(place.width, gauge.dial.width * gauge.scale);
    place.height = Math.max(place.height, gauge.dial.height * gauge.scale);
  }
  return place;
}

// The width of a gauge at zoom 1, in CSS pixels.
function naturalWidth(gauge, placeholder) {
  return gauge.dial ? gauge.dial.width * gauge.scale : placeholder.width;
}

export class PanelView {
  #container;
  #views = []; // in the panel's order
  #zoom = 1;
  #tickPeriod = 1000 / 18;
  #placeholder = { width: 0, height: 0 };
  // Told when a tick names a gauge version newer than the one shown.
  onNewerVersion = () => {};

  constructor(container) {
    this.#container = container;
  }

  get zoom() {
    return this.#zoom;
  }

  setZoom(zoom) {
    this.#zoom = zoom;
    for (const view of this.#views) view.setZoom(zoom, this.#placeholder);
  }

  // Sets the zoom at which the whole panel fits the container's width in one
  // row: the gauges' widths tell it nearly, the captions, which may be wider
  // than their gauges, are then made room for a step at a time.
  zoomToFit() {
    const style = getComputedStyle(this.#container);
    const gap = parseFloat(style.columnGap) || 0;
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const room = this.#container.clientWidth - padding - gap * (this.#views.length - 1);
    const natural = this.#views.reduce((sum, view) => sum + naturalWidth(view.gauge, this.#placeholder), 0);
    if (!(natural > 0)) return this.#zoom;
    let steps = Math.floor((room / natural) * FIT_STEPS_PER_UNIT);
    this.setZoom(steps / FIT_STEPS_PER_UNIT);
    while (this.#wraps() && steps > 1) {
      steps -= 1;
      this.setZoom(steps / FIT_STEPS_PER_UNIT);
    }
    return this.#zoom;
  }

  #wraps() {
    const figures = this.#views.map((view) => view.figure);
    return figures.length > 1 && figures.at(-1).offsetTop > figures[0].offsetTop + figures[0].offsetHeight;
  }

  // Shows a fresh /panel: a gauge of the same version keeps its view and
  // its state; a new version gets a new view once its pictures are in.
  async show(panel) {
    this.#tickPeriod = 1000 / panel.tick_rate;
    this.#placeholder = placeholderOf(panel.gauges);
    const loads = [];
    const views = panel.gauges.map((gauge) => {
      const current = this.#views.find((view) => view.gauge.id === gauge.id);
      if (current && current.gauge.version === gauge.version && Boolean(current.gauge.dial) === Boolean(gauge.dial)) {
        current.refresh(gauge);
        return current;
      }
      const view = new GaugeView(gauge, this.#tickPeriod);
      loads.push(view.load());
      return view;
    });
    await Promise.all(loads);
    this.#views = views;
    this.#container.replaceChildren(...views.map((view) => view.figure));
    this.setZoom(this.#zoom);
    forgetPicturesExcept(new Set(panel.gauges.flatMap(pictureUrlsOf)));
  }

  applyState(message, now) {
    for (const state of message.gauges) {
      const view = this.#views.find((candidate) => candidate.gauge.id === state.id);
      if (!view) continue;
      if (state.version === view.gauge.version) {
        view.applyState(state, now);
      } else if (state.version > view.gauge.version) {
        this.onNewerVersion();
      }
    }
  }

  // Draws every gauge whose picture changed; tells whether any did.
  draw(now) {
    let drew = false;
    for (let i = 0; i < this.#views.length; i++) {
      if (this.#views[i].draw(now)) drew = true;
    }
    return drew;
  }

  viewOf(canvas) {
    return this.#views.find((view) => view.canvas === canvas);
  }
}
